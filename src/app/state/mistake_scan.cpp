/*
 * Picks the events a scan reads and counts the Kalshi and Polymarket US markets, both from the
 * same market list.
 */
#include "app/state/mistake_scan.h"

#include <algorithm>
#include <set>

namespace ondrika::MistakeScan {

std::vector<std::string> eventSlugs(const std::vector<Market>& markets) {
    std::vector<std::string> slugs;
    std::set<std::string> seen;
    for (const Market& market : markets) {
        // The cap counts distinct slugs, not markets, so repeats use up none of it: slugs a, b, a
        // take two places.
        if (slugs.size() >= maxEvents) break;
        if (market.venue != Venue::polymarket || !market.eventSlug || market.eventSlug->empty()) continue;
        if (seen.insert(*market.eventSlug).second) slugs.push_back(*market.eventSlug);
    }
    return slugs;
}

std::int64_t otherVenueMarkets(const std::vector<Market>& markets) {
    return std::count_if(markets.begin(), markets.end(), [](const Market& market) {
        return market.venue == Venue::kalshi || market.venue == Venue::polymarketUS;
    });
}

}  // namespace ondrika::MistakeScan
