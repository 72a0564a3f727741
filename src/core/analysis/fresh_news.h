#pragma once

#include <optional>
#include <string>

#include "core/util/clock.h"
#include "core/util/json.h"

namespace ondrika {

// The freshest quoted headline of the last day, with the first outcome's price then and now.
struct FreshNews {
    std::string headline;  // without its trailing outlet name
    std::string source;    // the outlet, "News" when the headline names none
    TimePoint publishedAt;
    double priceThen = 0;
    double priceNow = 0;
    std::optional<bool> pointsUp;  // the direction the story points the first outcome's price
    friend bool operator==(const FreshNews&, const FreshNews&) = default;
};

// Stored form: "pointsUp" is left out when absent and optional when read; every other key is
// required.
Json toJson(const FreshNews& news);
FreshNews freshNewsFromJson(const Json& json);  // throws DecodeError naming the key

}  // namespace ondrika
