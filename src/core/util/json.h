#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/util/clock.h"
#include "core/util/error.h"

// The JSON kit: the one place that parses JSON. Reading goes through simdjson's DOM into a
// JsonDocument, read through JsonView; writing builds nlohmann values (sorted keys, pretty dumps).
namespace ondrika {

// A JSON value under construction, for writing.
using Json = nlohmann::json;

// A read-only view of one value inside a JsonDocument. Cheap to copy; valid while its document
// lives. Asking a view for the wrong type is a programming error: check the type first (the
// json:: readers below do).
class JsonView {
public:
    JsonView();  // a view of null

    enum class Type : std::uint8_t { null, boolean, number, string, array, object };

    Type type() const;
    bool isNull() const { return type() == Type::null; }
    bool isBool() const { return type() == Type::boolean; }
    bool isNumber() const { return type() == Type::number; }
    bool isString() const { return type() == Type::string; }
    bool isArray() const { return type() == Type::array; }
    bool isObject() const { return type() == Type::object; }

    bool boolean() const;
    double number() const;  // any JSON number, as a double
    // A whole number that fits 64 bits signed, given as an integer or as a float with no fraction.
    std::optional<std::int64_t> integer() const;
    std::string_view string() const;
    // Elements of an array or members of an object; 0 for anything else.
    std::size_t size() const;
    // The member named `key` (null members included); nullopt when absent or not an object.
    std::optional<JsonView> member(std::string_view key) const;

    class ElementIterator;
    class MemberIterator;
    struct Member;
    template <class Iterator>
    struct Range {
        Iterator first, last;
        Iterator begin() const { return first; }
        Iterator end() const { return last; }
    };
    // The elements of an array, in order; empty for anything else.
    Range<ElementIterator> elements() const;
    // The members of an object, in document order; empty for anything else.
    Range<MemberIterator> members() const;

    // The same value as a nlohmann value, for code that keeps or rewrites raw JSON.
    Json toJson() const;

private:
    friend struct JsonAccess;
    explicit JsonView(std::nullptr_t) {}
    alignas(8) unsigned char raw_[16];  // the parser's own handle of the value
    std::uint64_t serial_ = 0;          // which parse the value belongs to
};

struct JsonView::Member {
    std::string_view key;
    JsonView value;
};

class JsonView::ElementIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = JsonView;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = JsonView;
    JsonView operator*() const;
    ElementIterator& operator++();
    ElementIterator operator++(int) {
        ElementIterator before = *this;
        ++*this;
        return before;
    }
    bool operator==(const ElementIterator& other) const;

private:
    friend struct JsonAccess;
    alignas(8) unsigned char raw_[16] = {};
    std::uint64_t serial_ = 0;
};

class JsonView::MemberIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = Member;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = Member;
    Member operator*() const;
    MemberIterator& operator++();
    MemberIterator operator++(int) {
        MemberIterator before = *this;
        ++*this;
        return before;
    }
    bool operator==(const MemberIterator& other) const;

private:
    friend struct JsonAccess;
    alignas(8) unsigned char raw_[16] = {};
    std::uint64_t serial_ = 0;
};

// Parsed JSON text: owns what its views point into. Move-only.
class JsonDocument {
public:
    JsonDocument();
    // The value written as text and read back (for callers and tests that hold a nlohmann value).
    explicit JsonDocument(const Json& value);
    JsonDocument(JsonDocument&&) noexcept;
    JsonDocument& operator=(JsonDocument&&) noexcept;
    ~JsonDocument();

    JsonView root() const;
    operator JsonView() const { return root(); }  // NOLINT: a document reads as its root value

    struct Storage;

private:
    friend struct JsonAccess;
    explicit JsonDocument(std::unique_ptr<Storage> storage);
    std::unique_ptr<Storage> storage_;
};

// A number that a venue may send as a JSON number or as numeric text; null reads as 0.
struct FlexDouble {
    double value = 0;
    friend bool operator==(const FlexDouble&, const FlexDouble&) = default;
    // Throws DecodeError "Expected number or numeric string" for anything else.
    static FlexDouble fromJson(JsonView value);
};

// Field readers of three strengths. Every failure is a DecodeError naming the key.
//  - require*: the key must be present, not null, and of the stated type.
//  - optional*: a missing key or null gives nullopt; a wrong type fails.
//  - lenient*: anything that cannot be read gives nullopt.
// Stored documents carry dates as whole-second ISO 8601 text; venue replies use venueDate.
namespace json {

// Parses JSON text; failure is a DecodeError whose detail starts "Not valid JSON". Numbers beyond
// a double's range are invalid; integers beyond 64 bits read as doubles; nesting deeper than
// 1024 levels and text that is not UTF-8 are invalid.
JsonDocument parse(std::string_view text);
// The same; a string with room for the parser's padding behind its text is read in place.
JsonDocument parse(const std::string& text);
JsonDocument parse(const char* text);
// The same, giving nullopt for text that is not valid JSON.
std::optional<JsonDocument> tryParse(std::string_view text);
// The strings of a JSON array of strings (venues send such lists as text inside a string);
// nullopt for anything else.
std::optional<std::vector<std::string>> stringList(std::string_view text);

// True when `value` is an array and every element is of `type` (an empty array is).
bool isArrayOf(JsonView value, JsonView::Type type);

// The member named `key` when `object` is an object holding it with a value other than null.
std::optional<JsonView> find(JsonView object, std::string_view key);

JsonView require(JsonView object, std::string_view key);
std::string requireString(JsonView object, std::string_view key);
double requireNumber(JsonView object, std::string_view key);
std::int64_t requireInteger(JsonView object, std::string_view key);
bool requireBool(JsonView object, std::string_view key);
TimePoint requireDate(JsonView object, std::string_view key);

std::optional<std::string> optionalString(JsonView object, std::string_view key);
std::optional<double> optionalNumber(JsonView object, std::string_view key);
std::optional<std::int64_t> optionalInteger(JsonView object, std::string_view key);
std::optional<bool> optionalBool(JsonView object, std::string_view key);
std::optional<TimePoint> optionalDate(JsonView object, std::string_view key);

std::optional<std::string> lenientString(JsonView object, std::string_view key);
std::optional<double> lenientNumber(JsonView object, std::string_view key);  // FlexDouble rules
std::optional<std::int64_t> lenientInteger(JsonView object, std::string_view key);
std::optional<bool> lenientBool(JsonView object, std::string_view key);
std::optional<TimePoint> lenientVenueDate(JsonView object, std::string_view key);

// FlexDouble fields: optional gives nullopt for missing or null, else the FlexDouble rule.
double requireFlexDouble(JsonView object, std::string_view key);
std::optional<double> optionalFlexDouble(JsonView object, std::string_view key);

// Whole-text decimal number as venues write them in strings; hex, blanks, a sign after a plus
// and values that are not finite are refused.
std::optional<double> numberFromText(std::string_view text);

// A venue date: seconds since 1970 as a number, or text DateParsing::parse reads.
// Other text fails with "Unrecognised date <text>".
TimePoint venueDate(JsonView value);
std::optional<TimePoint> optionalVenueDate(JsonView object, std::string_view key);

// Runs `decode(object[key])`, naming the key in any DecodeError it throws.
template <class Decode>
auto nested(JsonView object, std::string_view key, Decode decode) {
    const JsonView value = require(object, key);
    try {
        return decode(value);
    } catch (const DecodeError& error) {
        throw error.nested(std::string(key));
    }
}

// Decodes a whole array; a bad element fails it, naming the index. Not an array fails.
template <class Decode>
auto list(JsonView array, Decode decode) {
    if (!array.isArray()) throw DecodeError("", "Expected array");
    std::vector<decltype(decode(array))> result;
    result.reserve(array.size());
    std::size_t index = 0;
    for (const JsonView element : array.elements()) {
        try {
            result.push_back(decode(element));
        } catch (const DecodeError& error) {
            throw error.nested("[" + std::to_string(index) + "]");
        }
        ++index;
    }
    return result;
}

// Decodes every element of a required array; a bad element fails the whole list, naming its index.
template <class Decode>
auto requireList(JsonView object, std::string_view key, Decode decode) {
    const JsonView value = require(object, key);
    try {
        return list(value, decode);
    } catch (const DecodeError& error) {
        throw error.nested(std::string(key));
    }
}

// A lossy list: elements that fail to decode are skipped. Not an array gives an empty list.
template <class Decode>
auto lossyList(JsonView array, Decode decode) {
    std::vector<decltype(decode(array))> result;
    if (!array.isArray()) return result;
    for (const JsonView element : array.elements()) {
        try {
            result.push_back(decode(element));
        } catch (const DecodeError&) {
        }
    }
    return result;
}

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
