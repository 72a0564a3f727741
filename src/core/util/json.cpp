#include "core/util/json.h"

#include <charconv>
#include <climits>
#include <cmath>

#include "core/util/dates.h"

namespace ondrika {
namespace {

[[noreturn]] void fail(std::string_view key, const std::string& detail) {
    throw DecodeError(std::string(key), detail);
}

// Whole-text decimal number; hex, blanks and non-finite values are refused.
std::optional<double> numberFromText(const std::string& text) {
    if (text.empty()) return std::nullopt;
    for (const char c : text) {
        const bool allowed = (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E';
        if (!allowed) return std::nullopt;
    }
    const char* begin = text.data();
    // One leading plus is allowed, but not a second sign after it ("+-1").
    if (*begin == '+') {
        ++begin;
        if (begin != text.data() + text.size() && *begin == '-') return std::nullopt;
    }
    double value = 0;
    const auto [end, error] = std::from_chars(begin, text.data() + text.size(), value, std::chars_format::general);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// A whole number that fits 64 bits signed, given as an integer or as a float with no fraction.
std::optional<std::int64_t> integerValue(const Json& value) {
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
        return static_cast<std::int64_t>(number);
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number_float()) {
        const double number = value.get<double>();
        if (std::trunc(number) == number && std::abs(number) < 9.2e18) return static_cast<std::int64_t>(number);
    }
    return std::nullopt;
}

const Json* find(const Json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(std::string(key));
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

}  // namespace

FlexDouble FlexDouble::fromJson(const Json& value) {
    if (value.is_number()) return {value.get<double>()};
    if (value.is_string()) {
        if (const auto number = numberFromText(value.get_ref<const std::string&>())) return {*number};
    }
    if (value.is_null()) return {0};
    throw DecodeError("", "Expected number or numeric string");
}

namespace json {

const Json& require(const Json& object, std::string_view key) {
    if (!object.is_object()) fail("", "Expected object");
    const Json* value = find(object, key);
    if (!value) fail(key, "Missing key");
    return *value;
}

std::string requireString(const Json& object, std::string_view key) {
    const Json& value = require(object, key);
    if (!value.is_string()) fail(key, "Expected string");
    return value.get<std::string>();
}

double requireNumber(const Json& object, std::string_view key) {
    const Json& value = require(object, key);
    if (!value.is_number()) fail(key, "Expected number");
    return value.get<double>();
}

std::int64_t requireInteger(const Json& object, std::string_view key) {
    if (const auto number = integerValue(require(object, key))) return *number;
    fail(key, "Expected integer");
}

bool requireBool(const Json& object, std::string_view key) {
    const Json& value = require(object, key);
    if (!value.is_boolean()) fail(key, "Expected boolean");
    return value.get<bool>();
}

TimePoint requireDate(const Json& object, std::string_view key) {
    const std::string text = requireString(object, key);
    const auto date = DateParsing::parseWholeSeconds(text);
    if (!date) fail(key, "Unrecognised date " + text);
    return *date;
}

std::optional<std::string> optionalString(const Json& object, std::string_view key) {
    if (!find(object, key)) return std::nullopt;
    return requireString(object, key);
}

std::optional<double> optionalNumber(const Json& object, std::string_view key) {
    if (!find(object, key)) return std::nullopt;
    return requireNumber(object, key);
}

std::optional<std::int64_t> optionalInteger(const Json& object, std::string_view key) {
    if (!find(object, key)) return std::nullopt;
    return requireInteger(object, key);
}

std::optional<bool> optionalBool(const Json& object, std::string_view key) {
    if (!find(object, key)) return std::nullopt;
    return requireBool(object, key);
}

std::optional<TimePoint> optionalDate(const Json& object, std::string_view key) {
    if (!find(object, key)) return std::nullopt;
    return requireDate(object, key);
}

std::optional<std::string> lenientString(const Json& object, std::string_view key) {
    const Json* value = find(object, key);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

std::optional<double> lenientNumber(const Json& object, std::string_view key) {
    const Json* value = find(object, key);
    if (!value) return std::nullopt;
    if (value->is_number()) return value->get<double>();
    if (value->is_string()) return numberFromText(value->get_ref<const std::string&>());
    return std::nullopt;
}

std::optional<std::int64_t> lenientInteger(const Json& object, std::string_view key) {
    const Json* value = find(object, key);
    if (!value) return std::nullopt;
    return integerValue(*value);
}

std::optional<bool> lenientBool(const Json& object, std::string_view key) {
    const Json* value = find(object, key);
    if (!value || !value->is_boolean()) return std::nullopt;
    return value->get<bool>();
}

std::optional<TimePoint> lenientVenueDate(const Json& object, std::string_view key) {
    const Json* value = find(object, key);
    if (!value) return std::nullopt;
    try {
        return venueDate(*value);
    } catch (const DecodeError&) {
        return std::nullopt;
    }
}

double requireFlexDouble(const Json& object, std::string_view key) {
    if (!object.is_object()) fail("", "Expected object");
    const auto it = object.find(std::string(key));
    if (it == object.end()) fail(key, "Missing key");
    try {
        return FlexDouble::fromJson(*it).value;
    } catch (const DecodeError& error) {
        throw error.nested(std::string(key));
    }
}

std::optional<double> optionalFlexDouble(const Json& object, std::string_view key) {
    if (!find(object, key)) return std::nullopt;
    return requireFlexDouble(object, key);
}

TimePoint venueDate(const Json& value) {
    if (value.is_number()) {
        // Seconds with no scaling: a count of milliseconds reads as a date far in the future.
        const double seconds = value.get<double>();
        if (!std::isfinite(seconds)) fail("", "Date out of range");
        return fromSecondsSinceEpoch(seconds);
    }
    if (!value.is_string()) fail("", "Expected date as number or string");
    const auto& text = value.get_ref<const std::string&>();
    if (const auto date = DateParsing::parse(text)) return *date;
    fail("", "Unrecognised date " + text);
}

std::optional<TimePoint> optionalVenueDate(const Json& object, std::string_view key) {
    const Json* value = find(object, key);
    if (!value) return std::nullopt;
    try {
        return venueDate(*value);
    } catch (const DecodeError& error) {
        throw error.nested(std::string(key));
    }
}

Json parse(std::string_view text) {
    Json result = Json::parse(text, nullptr, false);
    if (result.is_discarded()) fail("", "Not valid JSON");
    return result;
}

Json number(double value, std::string_view key) {
    if (!std::isfinite(value)) {
        throw EncodeError(key.empty() ? std::string("A number is not finite")
                                      : "The number at " + std::string(key) + " is not finite");
    }
    return value;
}

void put(Json& object, std::string_view key, double value) { object[std::string(key)] = number(value, key); }

void put(Json& object, std::string_view key, const std::optional<double>& value) {
    if (value) put(object, key, *value);
}

void putDate(Json& object, std::string_view key, TimePoint value) {
    object[std::string(key)] = DateParsing::formatISO8601(value);
}

void putDate(Json& object, std::string_view key, const std::optional<TimePoint>& value) {
    if (value) putDate(object, key, *value);
}

bool allFinite(const Json& value) {
    switch (value.type()) {
        case Json::value_t::number_float:
            return std::isfinite(value.get<double>());
        case Json::value_t::array:
        case Json::value_t::object:
            for (const auto& element : value) {
                if (!allFinite(element)) return false;
            }
            return true;
        default:
            return true;
    }
}

}  // namespace json
}  // namespace ondrika
