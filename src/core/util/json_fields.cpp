#include "core/util/json_fields.h"

namespace ondrika::json {

std::optional<JsonView> presentValue(const std::optional<JsonView>& value) {
    if (!value || value->isNull()) return std::nullopt;
    return value;
}

// Each reader asks a value for its type once: these run for every field of every market.

std::string_view requireStringOf(const std::optional<JsonView>& value, std::string_view key) {
    const auto type = value ? value->type() : JsonView::Type::null;
    if (type == JsonView::Type::null) throw DecodeError(std::string(key), "Missing key");
    if (type != JsonView::Type::string) throw DecodeError(std::string(key), "Expected string");
    return value->string();
}

std::optional<std::string_view> optionalStringOf(const std::optional<JsonView>& value, std::string_view key) {
    const auto type = value ? value->type() : JsonView::Type::null;
    if (type == JsonView::Type::null) return std::nullopt;
    if (type != JsonView::Type::string) throw DecodeError(std::string(key), "Expected string");
    return value->string();
}

std::optional<bool> optionalBoolOf(const std::optional<JsonView>& value, std::string_view key) {
    const auto type = value ? value->type() : JsonView::Type::null;
    if (type == JsonView::Type::null) return std::nullopt;
    if (type != JsonView::Type::boolean) throw DecodeError(std::string(key), "Expected boolean");
    return value->boolean();
}

std::optional<std::string_view> lenientStringOf(const std::optional<JsonView>& value) {
    if (!value || !value->isString()) return std::nullopt;
    return value->string();
}

std::optional<double> lenientNumberOf(const std::optional<JsonView>& value) {
    if (!value) return std::nullopt;
    switch (value->type()) {
        case JsonView::Type::number: return value->number();
        case JsonView::Type::string: return numberFromText(value->string());
        default: return std::nullopt;
    }
}

std::optional<std::int64_t> lenientIntegerOf(const std::optional<JsonView>& value) {
    if (!value || value->isNull()) return std::nullopt;
    return value->integer();
}

std::optional<bool> lenientBoolOf(const std::optional<JsonView>& value) {
    if (!value || !value->isBool()) return std::nullopt;
    return value->boolean();
}

}  // namespace ondrika::json
