#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/util/encoding.h"
#include "core/util/json.h"

// Readers for records nested inside stored documents: optional sub-records and enumeration words.
// Like the readers of json.h, every failure is a DecodeError whose path names the key.
namespace ondrika::json {

// Decodes object[key] with `decode` when the key is present and not null; nullopt otherwise.
// A present value that does not decode fails, its path starting at `key`.
template <class Decode>
auto optionalNested(JsonView object, std::string_view key, Decode decode)
    -> std::optional<decltype(decode(object))> {
    if (!object.isObject()) throw DecodeError("", "Expected object");
    const auto value = find(object, key);
    if (!value) return std::nullopt;
    try {
        return decode(*value);
    } catch (const DecodeError& error) {
        throw error.nested(std::string(key));
    }
}

// A required UUID in text (8-4-4-4-12 hex digits, either case), kept as written.
inline std::string requireUUID(JsonView object, std::string_view key) {
    std::string text = requireString(object, key);
    if (!isUUID(text)) throw DecodeError(std::string(key), "Expected UUID");
    return text;
}

// The case of `cases` whose raw word (given by `rawValue`) equals `word` exactly.
template <class Enum, std::size_t N, class RawValue>
std::optional<Enum> caseOf(std::string_view word, const Enum (&cases)[N], RawValue rawValue) {
    for (const Enum value : cases) {
        if (word == rawValue(value)) return value;
    }
    return std::nullopt;
}

// A required enumeration word: missing, not a string, or not one of the words fails.
template <class Enum, std::size_t N, class RawValue>
Enum requireWord(JsonView object, std::string_view key, const Enum (&cases)[N], RawValue rawValue) {
    const std::string word = requireString(object, key);
    if (const auto value = caseOf(word, cases, rawValue)) return *value;
    throw DecodeError(std::string(key), "Unknown value " + word);
}

// An optional enumeration word: missing or null gives nullopt; any other unknown value fails.
template <class Enum, std::size_t N, class RawValue>
std::optional<Enum> optionalWord(JsonView object, std::string_view key, const Enum (&cases)[N],
                                 RawValue rawValue) {
    if (!optionalString(object, key)) return std::nullopt;
    return requireWord(object, key, cases, rawValue);
}

}  // namespace ondrika::json
