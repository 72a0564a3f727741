#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "core/util/json.h"

// Reading a record's members in one walk over its object, in document order, instead of one
// lookup per field: for records that read a few dozen keys out of replies with a hundred, as
// venues send them. The readers below take the picked value (absent when the key was missing)
// and follow the rules of the field readers in json.h; a null value counts as absent.
namespace ondrika::json {

// The first member of each wanted name, in one walk. `slot` maps a member name to its place in
// the table, or to a negative number for a name the record does not read. Anything but an object
// picks nothing.
void pickMembers(JsonView object, int (*slot)(std::string_view), std::optional<JsonView>* found, std::size_t count);

template <std::size_t N>
std::array<std::optional<JsonView>, N> pick(JsonView object, int (*slot)(std::string_view)) {
    std::array<std::optional<JsonView>, N> found;
    pickMembers(object, slot, found.data(), N);
    return found;
}

// Calls `read(element)` on every element of an array in order, as json::list decodes them: a
// DecodeError from one names its index, and anything but an array fails.
template <class Read>
void each(JsonView array, Read&& read) {
    if (!array.isArray()) throw DecodeError("", "Expected array");
    std::size_t index = 0;
    for (const JsonView element : array.elements()) {
        try {
            read(element);
        } catch (const DecodeError& error) {
            throw error.nested("[" + std::to_string(index) + "]");
        }
        ++index;
    }
}

namespace detail {

// The common form of such a list, ["a", "b"]: strings with no escapes and only printable ASCII,
// each handed to `item` as it stands in the text. Anything else (escapes, other bytes, other
// values) gives false, and is left to the full parser; `item` may then have been called already.
template <class Item>
bool readPlainStringList(std::string_view text, Item&& item) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    std::size_t i = 0;
    const auto skipSpace = [&] {
        while (i < text.size() && space(text[i])) ++i;
    };
    skipSpace();
    if (i == text.size() || text[i++] != '[') return false;
    skipSpace();
    if (i < text.size() && text[i] == ']') {
        ++i;
    } else {
        while (true) {
            if (i == text.size() || text[i++] != '"') return false;
            const std::size_t start = i;
            i = text.find('"', start);
            if (i == std::string_view::npos) return false;
            unsigned escapedOrOther = 0;
            for (std::size_t k = start; k < i; ++k) {
                const auto c = static_cast<unsigned char>(text[k]);
                escapedOrOther |= unsigned(c == '\\') | unsigned(static_cast<unsigned char>(c - 0x20) > 0x5e);
            }
            if (escapedOrOther) return false;
            item(text.substr(start, i - start));
            ++i;
            skipSpace();
            if (i == text.size()) return false;
            if (text[i] == ']') {
                ++i;
                break;
            }
            if (text[i++] != ',') return false;
            skipSpace();
        }
    }
    skipSpace();
    return i == text.size();
}

}  // namespace detail

// eachString for a list the plain reader leaves to the full parser.
bool eachParsedString(std::string_view text, void (*each)(void* context, std::string_view item), void* context);

// The strings of a list sent as JSON text inside a string (see stringList) handed to `each` one
// by one, in order, without copies; only once the whole text has read as a list of strings, else
// `each` is never called and the result is false. The views live until `each` returns.
template <class Each>
bool eachString(std::string_view text, Each&& each) {
    // The whole text must read before the first string is handed out: a short list is kept on the
    // way, a longer one read a second time.
    std::array<std::string_view, 8> kept;
    std::size_t count = 0;
    if (detail::readPlainStringList(text, [&](std::string_view item) {
            if (count < kept.size()) kept[count] = item;
            ++count;
        })) {
        if (count <= kept.size()) {
            for (std::size_t i = 0; i < count; ++i) each(kept[i]);
        } else {
            detail::readPlainStringList(text, each);
        }
        return true;
    }
    return eachParsedString(
        text, [](void* context, std::string_view item) { (*static_cast<std::remove_reference_t<Each>*>(context))(item); },
        static_cast<void*>(&each));
}

// The value when present and not null.
std::optional<JsonView> presentValue(const std::optional<JsonView>& value);

// Texts are views into the value's document: they live as long as it does.
std::string_view requireStringOf(const std::optional<JsonView>& value, std::string_view key);
std::optional<std::string_view> optionalStringOf(const std::optional<JsonView>& value, std::string_view key);
std::optional<bool> optionalBoolOf(const std::optional<JsonView>& value, std::string_view key);

std::optional<std::string_view> lenientStringOf(const std::optional<JsonView>& value);
std::optional<double> lenientNumberOf(const std::optional<JsonView>& value);  // FlexDouble rules
std::optional<std::int64_t> lenientIntegerOf(const std::optional<JsonView>& value);
std::optional<bool> lenientBoolOf(const std::optional<JsonView>& value);

}  // namespace ondrika::json
