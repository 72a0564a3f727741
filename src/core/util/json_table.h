#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "core/util/json.h"
#include "core/util/json_records.h"

// A record's JSON keys written once: a table of its fields (key, member, and how the value is
// kept in JSON), from which both its writer and its reader are made, so that a key can never be
// renamed on one side only. Reading goes through the field readers of json.h, field by field in
// the table's order, so the first fault of a document is the one reported and every error names
// its key as before. Optional members are optional keys: left out when absent, nullopt when
// missing or null. Records whose reading has rules of their own keep those rules beside their
// table (readFields / writeFields fill or extend a record made by hand).
namespace ondrika::json {

namespace detail {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
inline constexpr bool isOptional = IsOptional<T>::value;

template <class T>
inline constexpr bool dependentFalse = false;

}  // namespace detail

// The value as JSON holds it plainly: text, a number, a whole number, true or false, or a date
// (whole-second ISO 8601 text); any of them optional.
struct Plain {
    template <class T>
    void write(Json& object, std::string_view key, const T& value) const {
        if constexpr (detail::isOptional<T>) {
            if (value) write(object, key, *value);
        } else if constexpr (std::is_same_v<T, double>) {
            put(object, key, value);
        } else if constexpr (std::is_same_v<T, TimePoint>) {
            putDate(object, key, value);
        } else {
            object[std::string(key)] = value;
        }
    }

    template <class T>
    void read(JsonView object, std::string_view key, T& out) const {
        if constexpr (std::is_same_v<T, std::string>) out = requireString(object, key);
        else if constexpr (std::is_same_v<T, bool>) out = requireBool(object, key);
        else if constexpr (std::is_same_v<T, double>) out = requireNumber(object, key);
        else if constexpr (std::is_same_v<T, TimePoint>) out = requireDate(object, key);
        else if constexpr (std::is_integral_v<T>) out = static_cast<T>(requireInteger(object, key));
        else if constexpr (std::is_same_v<T, std::optional<std::string>>) out = optionalString(object, key);
        else if constexpr (std::is_same_v<T, std::optional<bool>>) out = optionalBool(object, key);
        else if constexpr (std::is_same_v<T, std::optional<double>>) out = optionalNumber(object, key);
        else if constexpr (std::is_same_v<T, std::optional<TimePoint>>) out = optionalDate(object, key);
        else if constexpr (detail::isOptional<T> && std::is_integral_v<typename T::value_type>) {
            const auto value = optionalInteger(object, key);
            out = value ? T(static_cast<typename T::value_type>(*value)) : std::nullopt;
        } else {
            static_assert(detail::dependentFalse<T>, "no plain JSON form for this member");
        }
    }
};

// A true/false member that is false unless the document says true, and written only when true.
struct Flag {
    void write(Json& object, std::string_view key, bool value) const {
        if (value) object[std::string(key)] = true;
    }
    void read(JsonView object, std::string_view key, bool& out) const { out = optionalBool(object, key).value_or(false); }
};

// An enumeration kept as its raw word. An unknown word fails with `unknown` followed by the word
// ("Unknown venue " + word); an optional member reads a missing or null key as nullopt.
template <class Enum>
struct Word {
    const char* (*rawValue)(Enum);
    std::optional<Enum> (*fromRaw)(std::string_view);
    const char* unknown;

    void write(Json& object, std::string_view key, Enum value) const { object[std::string(key)] = rawValue(value); }
    void write(Json& object, std::string_view key, const std::optional<Enum>& value) const {
        if (value) write(object, key, *value);
    }
    void read(JsonView object, std::string_view key, Enum& out) const { out = wordOf(requireString(object, key), key); }
    void read(JsonView object, std::string_view key, std::optional<Enum>& out) const {
        const auto text = optionalString(object, key);
        out = text ? std::optional<Enum>(wordOf(*text, key)) : std::nullopt;
    }

private:
    Enum wordOf(const std::string& text, std::string_view key) const {
        const auto value = fromRaw(text);
        if (!value) throw DecodeError(std::string(key), unknown + text);
        return *value;
    }
};

template <class Enum>
Word<Enum> word(const char* (*rawValue)(Enum), std::optional<Enum> (*fromRaw)(std::string_view), const char* unknown) {
    return {rawValue, fromRaw, unknown};
}

// A record inside the record, alone, optional or as a list, written and read by the inner
// record's own functions; a fault inside names its path from this key.
template <class Inner>
struct Nested {
    Json (*toJson)(const Inner&);
    Inner (*fromJson)(JsonView);

    void write(Json& object, std::string_view key, const Inner& value) const { object[std::string(key)] = toJson(value); }
    void write(Json& object, std::string_view key, const std::optional<Inner>& value) const {
        if (value) write(object, key, *value);
    }
    void write(Json& object, std::string_view key, const std::vector<Inner>& values) const {
        Json array = Json::array();
        for (const auto& value : values) array.push_back(toJson(value));
        object[std::string(key)] = std::move(array);
    }
    void read(JsonView object, std::string_view key, Inner& out) const { out = nested(object, key, fromJson); }
    void read(JsonView object, std::string_view key, std::optional<Inner>& out) const {
        out = optionalNested(object, key, fromJson);
    }
    void read(JsonView object, std::string_view key, std::vector<Inner>& out) const {
        out = requireList(object, key, fromJson);
    }
};

template <class Inner>
Nested<Inner> nestedRecord(Json (*toJson)(const Inner&), Inner (*fromJson)(JsonView)) {
    return {toJson, fromJson};
}

// One row of a table: the key, the member it holds, and its form (Plain unless said).
template <class Record, class Member, class Form>
struct Field {
    std::string_view key;
    Member Record::*member;
    Form form;
};

template <class Record, class Member, class Form = Plain>
constexpr Field<Record, Member, Form> field(std::string_view key, Member Record::*member, Form form = {}) {
    return {key, member, form};
}

// A record's table: its fields in reading order.
template <class... Fields>
constexpr std::tuple<Fields...> fields(Fields... rows) {
    return {rows...};
}

// Adds the table's fields of `record` to `object`.
template <class Record, class Table>
void writeFields(Json& object, const Record& record, const Table& table) {
    std::apply([&](const auto&... row) { (row.form.write(object, row.key, record.*(row.member)), ...); }, table);
}

// Reads the table's fields of `object` into `record`, in the table's order.
template <class Record, class Table>
void readFields(JsonView object, Record& record, const Table& table) {
    std::apply([&](const auto&... row) { (row.form.read(object, row.key, record.*(row.member)), ...); }, table);
}

template <class Record, class Table>
Json write(const Record& record, const Table& table) {
    Json object = Json::object();
    writeFields(object, record, table);
    return object;
}

template <class Record, class Table>
Record read(JsonView object, const Table& table) {
    Record record;
    readFields(object, record, table);
    return record;
}

// A UUID in text (8-4-4-4-12 hex digits, either case), kept as written; anything else fails with
// "Expected UUID".
struct UUID {
    void write(Json& object, std::string_view key, const std::string& value) const { object[std::string(key)] = value; }
    void read(JsonView object, std::string_view key, std::string& out) const { out = requireUUID(object, key); }
};

}  // namespace ondrika::json
