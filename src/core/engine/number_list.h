#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/util/json.h"

namespace ondrika::json {

// A list of numbers as a field of a table: written number by number (one that is not finite
// fails, naming the key), read back failing on the first element that is not a number.
struct NumberList {
    void write(Json& object, std::string_view key, const std::vector<double>& values) const {
        Json array = Json::array();
        for (const double value : values) array.push_back(number(value, key));
        object[std::string(key)] = std::move(array);
    }
    void read(JsonView object, std::string_view key, std::vector<double>& out) const {
        out = requireList(object, key, [](JsonView value) {
            if (!value.isNumber()) throw DecodeError("", "Expected number");
            return value.number();
        });
    }
};

}  // namespace ondrika::json
