/*
 * Works out from a market's wording which number it is about and which way it points. ladders
 * needs both answers to place a market on a rung, and the cross-venue tests use the direction too.
 * The patterns are lower-case, so text has to be lower-cased before it meets them.
 */
#include <algorithm>
#include <iterator>
#include <set>

#include "core/discovery/opportunities.h"
#include "core/matching/market_matcher.h"
#include "core/util/regex.h"
#include "core/util/text.h"

namespace ondrika::Opportunities {

namespace {

const Regex& downWords() {
    static const Regex pattern(R"re(\b(dip|below|under|less than|fall|drop)\b|↓)re");
    return pattern;
}

const Regex& upWords() {
    static const Regex pattern(R"re(\b(reach|above|over|more than|at least|exceed|hit)\b|↑)re");
    return pattern;
}

}  // namespace

std::map<std::string, double> levels(const std::vector<Market>& markets) {
    std::vector<std::set<double>> thresholds;
    thresholds.reserve(markets.size());
    for (const auto& market : markets) {
        // Written days are left out, so that a ladder of dates has no levels.
        thresholds.push_back(MarketMatcher::split(MarketMatcher::dateFreeNumbers(market.question)).thresholds);
    }
    // Starts from the first market's numbers, because intersecting with an empty set would leave
    // nothing.
    std::set<double> common = thresholds.empty() ? std::set<double>{} : thresholds.front();
    for (const auto& set : thresholds) {
        std::set<double> shared;
        std::set_intersection(common.begin(), common.end(), set.begin(), set.end(),
                              std::inserter(shared, shared.end()));
        common = std::move(shared);
    }
    std::map<std::string, double> result;
    for (std::size_t i = 0; i < markets.size(); ++i) {
        std::vector<double> own;
        std::set_difference(thresholds[i].begin(), thresholds[i].end(), common.begin(), common.end(),
                            std::back_inserter(own));
        // Thresholds {100, 500} and {110, 500} share 500, which leaves levels 100 and 110. A lone
        // market shares all its numbers with itself and gets no level.
        if (own.size() == 1) result[markets[i].id()] = own.front();
    }
    return result;
}

std::optional<Direction> direction(const Market& market) {
    const std::string text = Text::lowercase(market.question + " " + market.groupLabel.value_or(""));
    // The order matters: "hit" next to "below" matches both patterns and must come out as down.
    if (downWords().searchWithinLimit(text)) return Direction::down;
    if (upWords().searchWithinLimit(text)) return Direction::up;
    return std::nullopt;
}

}  // namespace ondrika::Opportunities
