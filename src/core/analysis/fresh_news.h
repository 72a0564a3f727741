#pragma once

#include <optional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/models/price_point.h"
#include "core/news/news_item.h"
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

    // The newest headline of the last day (strictly after now - 86400 s, strictly before now),
    // among `onlyLinks` when given, set against the price history (oldest first) at its time.
    // None without a fresh headline or with an empty history. `directions` maps a link to whether
    // its story points the first outcome up.
    static std::optional<FreshNews> check(const std::vector<NewsItem>& headlines,
                                          const std::vector<PricePoint>& history, double priceNow, TimePoint now,
                                          const std::optional<std::set<std::string>>& onlyLinks = std::nullopt,
                                          const std::optional<std::map<std::string, bool>>& directions = std::nullopt);

    // (priceNow - priceThen) in percentage points.
    double movedPoints() const;
    // Both prices within 0.03...0.97 and next to no move, in points and in log-odds.
    bool unpriced() const;
    // A move of 3 points, or of 1 point that is large in log-odds (both prices within 0.03...0.97).
    bool moved() const;
    // Moved the way the story points.
    bool pricedIn() const;
    // Moved against the way the story points.
    bool movedAgainst() const;
};

// Stored form: "pointsUp" is left out when absent and optional when read; every other key is
// required.
Json toJson(const FreshNews& news);
FreshNews freshNewsFromJson(JsonView json);  // throws DecodeError naming the key

}  // namespace ondrika
