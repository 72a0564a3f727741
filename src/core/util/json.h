#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/util/clock.h"
#include "core/util/error.h"

namespace ondrika {

using Json = nlohmann::json;

// A number that a venue may send as a JSON number or as numeric text; null reads as 0.
struct FlexDouble {
    double value = 0;
    friend bool operator==(const FlexDouble&, const FlexDouble&) = default;
    // Throws DecodeError "Expected number or numeric string" for anything else.
    static FlexDouble fromJson(const Json& value);
};

// Field readers of three strengths. Every failure is a DecodeError naming the key.
//  - require*: the key must be present, not null, and of the stated type.
//  - optional*: a missing key or null gives nullopt; a wrong type fails.
//  - lenient*: anything that cannot be read gives nullopt.
// Stored documents carry dates as whole-second ISO 8601 text; venue replies use venueDate.
namespace json {

const Json& require(const Json& object, std::string_view key);
std::string requireString(const Json& object, std::string_view key);
double requireNumber(const Json& object, std::string_view key);
std::int64_t requireInteger(const Json& object, std::string_view key);
bool requireBool(const Json& object, std::string_view key);
TimePoint requireDate(const Json& object, std::string_view key);

std::optional<std::string> optionalString(const Json& object, std::string_view key);
std::optional<double> optionalNumber(const Json& object, std::string_view key);
std::optional<std::int64_t> optionalInteger(const Json& object, std::string_view key);
std::optional<bool> optionalBool(const Json& object, std::string_view key);
std::optional<TimePoint> optionalDate(const Json& object, std::string_view key);

std::optional<std::string> lenientString(const Json& object, std::string_view key);
std::optional<double> lenientNumber(const Json& object, std::string_view key);  // FlexDouble rules
std::optional<std::int64_t> lenientInteger(const Json& object, std::string_view key);
std::optional<bool> lenientBool(const Json& object, std::string_view key);
std::optional<TimePoint> lenientVenueDate(const Json& object, std::string_view key);

// FlexDouble fields: optional gives nullopt for missing or null, else the FlexDouble rule.
double requireFlexDouble(const Json& object, std::string_view key);
std::optional<double> optionalFlexDouble(const Json& object, std::string_view key);

// A venue date: seconds since 1970 as a number, or text DateParsing::parse reads.
// Other text fails with "Unrecognised date <text>".
TimePoint venueDate(const Json& value);
std::optional<TimePoint> optionalVenueDate(const Json& object, std::string_view key);

// Runs `decode(object[key])`, naming the key in any DecodeError it throws.
template <class Decode>
auto nested(const Json& object, std::string_view key, Decode decode) {
    const Json& value = require(object, key);
    try {
        return decode(value);
    } catch (const DecodeError& error) {
        throw error.nested(std::string(key));
    }
}

// Decodes every element of a required array; a bad element fails the whole list, naming its index.
template <class Decode>
auto requireList(const Json& object, std::string_view key, Decode decode) {
    const Json& value = require(object, key);
    if (!value.is_array()) throw DecodeError(std::string(key), "Expected array");
    std::vector<decltype(decode(value))> result;
    result.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        try {
            result.push_back(decode(value[i]));
        } catch (const DecodeError& error) {
            throw error.nested("[" + std::to_string(i) + "]").nested(std::string(key));
        }
    }
    return result;
}

// Decodes a whole array; a bad element fails it, naming the index. Not an array fails.
template <class Decode>
auto list(const Json& array, Decode decode) {
    if (!array.is_array()) throw DecodeError("", "Expected array");
    std::vector<decltype(decode(array))> result;
    result.reserve(array.size());
    for (std::size_t i = 0; i < array.size(); ++i) {
        try {
            result.push_back(decode(array[i]));
        } catch (const DecodeError& error) {
            throw error.nested("[" + std::to_string(i) + "]");
        }
    }
    return result;
}

// A lossy list: elements that fail to decode are skipped. Not an array gives an empty list.
template <class Decode>
auto lossyList(const Json& array, Decode decode) {
    std::vector<decltype(decode(array))> result;
    if (!array.is_array()) return result;
    for (const auto& element : array) {
        try {
            result.push_back(decode(element));
        } catch (const DecodeError&) {
        }
    }
    return result;
}

// Parses JSON text; failure is a DecodeError "Not valid JSON".
Json parse(std::string_view text);

// Writers. Absent optionals are left out, never written as null; a number that is not finite
// throws EncodeError naming the key (the JSON library would quietly write null).
Json number(double value, std::string_view key = {});
void put(Json& object, std::string_view key, double value);
void put(Json& object, std::string_view key, const std::optional<double>& value);
void putDate(Json& object, std::string_view key, TimePoint value);
void putDate(Json& object, std::string_view key, const std::optional<TimePoint>& value);
template <class T>
void putOptional(Json& object, std::string_view key, const std::optional<T>& value) {
    if (!value) return;
    if constexpr (std::is_floating_point_v<T>) put(object, key, static_cast<double>(*value));
    else object[std::string(key)] = *value;
}

// True when every number in the tree is finite.
bool allFinite(const Json& value);

}  // namespace json
}  // namespace ondrika
