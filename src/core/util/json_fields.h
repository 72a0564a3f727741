#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

// The value when present and not null.
std::optional<JsonView> presentValue(const std::optional<JsonView>& value);

std::string requireStringOf(const std::optional<JsonView>& value, std::string_view key);
std::optional<std::string> optionalStringOf(const std::optional<JsonView>& value, std::string_view key);
std::optional<bool> optionalBoolOf(const std::optional<JsonView>& value, std::string_view key);

std::optional<std::string> lenientStringOf(const std::optional<JsonView>& value);
std::optional<double> lenientNumberOf(const std::optional<JsonView>& value);  // FlexDouble rules
std::optional<std::int64_t> lenientIntegerOf(const std::optional<JsonView>& value);
std::optional<bool> lenientBoolOf(const std::optional<JsonView>& value);

}  // namespace ondrika::json
