/*
 * Checks how MistakeScan picks the events to read from a list of markets, taking each Polymarket
 * event slug once and at most sixty of them, and how it counts the markets of other venues.
 */
#include "app/state/mistake_scan.h"

#include <gtest/gtest.h>

namespace ondrika {
namespace {

Market market(Venue venue, const std::string& id, std::optional<std::string> eventSlug) {
    Market market;
    market.venue = venue;
    market.venueID = id;
    market.question = "Question " + id;
    market.eventSlug = std::move(eventSlug);
    return market;
}

TEST(MistakeScanEvents, PolymarketSlugsOnceInOrderFirstSeen) {
    // Market 2 has no slug, 5 has an empty one and 4 repeats "election", which leaves two slugs.
    // K1 and U1 are the two other markets, as polymarketUS counts as another venue.
    const std::vector<Market> markets = {
        market(Venue::polymarket, "1", "election"), market(Venue::kalshi, "K1", "kalshi-event"),
        market(Venue::polymarket, "2", std::nullopt), market(Venue::polymarket, "3", "rain"),
        market(Venue::polymarket, "4", "election"), market(Venue::polymarketUS, "U1", "us-event"),
        market(Venue::polymarket, "5", ""),
    };
    EXPECT_EQ(MistakeScan::eventSlugs(markets), (std::vector<std::string>{"election", "rain"}));
    EXPECT_EQ(MistakeScan::otherVenueMarkets(markets), 2);
}

TEST(MistakeScanEvents, AtMostSixtyEventsAndTheSixtyFirstIsLeftOut) {
    std::vector<Market> markets;
    for (int i = 0; i < 70; ++i) {
        const std::string slug = "event-" + std::to_string(i);
        markets.push_back(market(Venue::polymarket, std::to_string(i), slug));
        // Each slug comes twice in a row, so a limit counted in markets instead of events would
        // already stop at event-29.
        markets.push_back(market(Venue::polymarket, std::to_string(i) + "b", slug));
    }
    const auto slugs = MistakeScan::eventSlugs(markets);
    ASSERT_EQ(slugs.size(), 60u);
    EXPECT_EQ(slugs.front(), "event-0");
    EXPECT_EQ(slugs.back(), "event-59");
}

}  // namespace
}  // namespace ondrika
