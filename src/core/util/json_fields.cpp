#include "core/util/json_fields.h"

namespace ondrika::json {

std::optional<JsonView> presentValue(const std::optional<JsonView>& value) {
    if (!value || value->isNull()) return std::nullopt;
    return value;
}

std::string requireStringOf(const std::optional<JsonView>& value, std::string_view key) {
    const auto present = presentValue(value);
    if (!present) throw DecodeError(std::string(key), "Missing key");
    if (!present->isString()) throw DecodeError(std::string(key), "Expected string");
    return std::string(present->string());
}

std::optional<std::string> optionalStringOf(const std::optional<JsonView>& value, std::string_view key) {
    const auto present = presentValue(value);
    if (!present) return std::nullopt;
    if (!present->isString()) throw DecodeError(std::string(key), "Expected string");
    return std::string(present->string());
}

std::optional<bool> optionalBoolOf(const std::optional<JsonView>& value, std::string_view key) {
    const auto present = presentValue(value);
    if (!present) return std::nullopt;
    if (!present->isBool()) throw DecodeError(std::string(key), "Expected boolean");
    return present->boolean();
}

std::optional<std::string> lenientStringOf(const std::optional<JsonView>& value) {
    if (!value || !value->isString()) return std::nullopt;
    return std::string(value->string());
}

std::optional<double> lenientNumberOf(const std::optional<JsonView>& value) {
    if (!value) return std::nullopt;
    if (value->isNumber()) return value->number();
    if (value->isString()) return numberFromText(value->string());
    return std::nullopt;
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
