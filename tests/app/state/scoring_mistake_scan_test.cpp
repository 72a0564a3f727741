/*
 * Runs scanOpportunities of AppState against the fake Polymarket server. The listed markets supply
 * the event slugs, each slug is asked in a request of its own, and the candidates in the replies
 * are searched for price mistakes. The mistakes found land in opportunities() and the summary in
 * oppScan(), which has no value until a first scan ends. Tests fill the market list before
 * scanning, except the one that leaves it empty to make the scan load it.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/state/app_state.h"
#include "scoring_world.h"
#include "support/fake_polymarket.h"

namespace ondrika {
namespace {

using testing::electionCandidate;
using testing::StateWorld;

// The two prices add up to a dollar, so the listing itself holds no underpriced pair.
Market listed(Venue venue, const std::string& id, std::optional<std::string> eventSlug) {
    Market market;
    market.venue = venue;
    market.venueID = id;
    market.question = "Listed market " + id;
    market.outcomes = {{"Yes", 0.5, std::nullopt}, {"No", 0.5, std::nullopt}};
    market.eventSlug = std::move(eventSlug);
    return market;
}

Json event(const std::string& slug, std::vector<Json> markets) {
    return {{"id", slug}, {"slug", slug}, {"title", "Election " + slug}, {"markets", markets}};
}

// A request without a slug is kept as an empty string, so it would still show in the comparison.
std::vector<std::string> askedSlugs(StateWorld& w) {
    std::vector<std::string> slugs;
    for (const auto& request : w.world.polymarket().server().requests("/events")) {
        slugs.push_back(request.queryValue("slug").value_or(""));
    }
    return slugs;
}

// Compares only the start of the id. The "/0" closes the market id, so "a1" does not match "a10",
// and selects the first outcome, Yes.
bool offersYesSetOf(const std::vector<Opportunity>& found, const std::string& firstID) {
    for (const auto& mistake : found) {
        if (mistake.id().rfind("outcomeSet:polymarket:" + firstID + "/0", 0) == 0) return true;
    }
    return false;
}

TEST(MistakeScan, ReadsEachEventOnceAndScansOnlyEventsOfTwoMarketsOrMore) {
    StateWorld w;
    Json broken = electionCandidate("c4", "Dana");
    broken["outcomePrices"] = Json(std::vector<std::string>{"0.3"}).dump();  // cannot be read: dropped
    w.world.polymarket().setEvents({
        event("complete", {electionCandidate("a1", "Alice"), electionCandidate("a2", "Bram"), electionCandidate("a3", "Chen")}),
        event("dropped", {electionCandidate("c1", "Alice"), electionCandidate("c2", "Bram"), electionCandidate("c3", "Chen"), broken}),
        event("single", {electionCandidate("s1", "Alice")}),
    });
    AppState& state = w.make();
    state.setMarkets({listed(Venue::polymarket, "1", "complete"), listed(Venue::kalshi, "K1", std::nullopt),
                      listed(Venue::polymarket, "2", "complete"), listed(Venue::polymarket, "3", "dropped"),
                      listed(Venue::polymarket, "4", "single"), listed(Venue::polymarketUS, "U1", "us-event"),
                      listed(Venue::polymarket, "5", "unknown"), listed(Venue::polymarket, "6", std::nullopt)});

    QCoro::waitFor(state.scanOpportunities());

    EXPECT_EQ(askedSlugs(w), (std::vector<std::string>{"complete", "dropped", "single", "unknown"}));
    EXPECT_TRUE(w.world.polymarket().server().requests("/markets").empty()) << "loaded markets are not read again";
    EXPECT_TRUE(offersYesSetOf(state.opportunities(), "a1")) << "three Yes shares for 90 cents pay a dollar";
    // The three readable candidates also cost 90 cents together, just like a1 to a3, but the set
    // no longer covers every outcome: if Dana wins, all three shares pay nothing.
    EXPECT_FALSE(offersYesSetOf(state.opportunities(), "c1")) << "a dropped candidate may be the winner";
    ASSERT_TRUE(state.oppScan().has_value());
    EXPECT_EQ(state.oppScan()->events, 2) << "the single market's event and the unknown one take no part";
    // Three candidates of "complete", the three readable ones of "dropped", and K1 and U1 make 8.
    EXPECT_EQ(state.oppScan()->markets, 3 + 3 + 2) << "the kept events' markets and the other venues' listed ones";
    EXPECT_EQ(state.oppScan()->at, w.clock.now());
    EXPECT_FALSE(state.scanningOpportunities());
}

TEST(MistakeScan, TheSixtyFirstEventIsNeverAsked) {
    StateWorld w;
    AppState& state = w.make();
    std::vector<Market> markets;
    // Slugs event-0 to event-60 make 61 different events, one above the limit.
    for (int i = 0; i < 61; ++i) markets.push_back(listed(Venue::polymarket, std::to_string(i), "event-" + std::to_string(i)));
    state.setMarkets(markets);

    QCoro::waitFor(state.scanOpportunities());

    const auto slugs = askedSlugs(w);
    ASSERT_EQ(slugs.size(), 60u);
    EXPECT_EQ(slugs.back(), "event-59");
    // The server has no events to give, yet the scan still ends with a summary, its counts at
    // zero.
    EXPECT_EQ(state.oppScan()->events, 0);
    EXPECT_EQ(state.oppScan()->markets, 0);
}

TEST(MistakeScan, AnEmptyListIsLoadedFirst) {
    StateWorld w;
    Json listedMarket = electionCandidate("a1", "Alice");
    // The scan learns the slug from this entry of the loaded market; without it there would be no
    // event to ask for.
    listedMarket["events"] = Json::array({{{"slug", "complete"}, {"title", "Election complete"}}});
    w.world.polymarket().setMarkets({listedMarket});
    w.world.polymarket().setEvents(
        {event("complete", {electionCandidate("a1", "Alice"), electionCandidate("a2", "Bram"), electionCandidate("a3", "Chen")})});
    AppState& state = w.make();

    QCoro::waitFor(state.scanOpportunities());

    EXPECT_EQ(state.markets().size(), 1u);
    EXPECT_EQ(askedSlugs(w), std::vector<std::string>{"complete"});
    EXPECT_EQ(state.oppScan()->events, 1);
}

TEST(MistakeScan, ACallDuringAScanReturnsAtOnce) {
    StateWorld w;
    const auto events = w.holdPolymarket("/events");
    AppState& state = w.make();
    state.setMarkets({listed(Venue::polymarket, "1", "one"), listed(Venue::polymarket, "2", "two")});
    std::vector<bool> scanningSeen;
    QObject::connect(&state, &AppState::scanningOpportunitiesChanged,
                     [&] { scanningSeen.push_back(state.scanningOpportunities()); });

    QCoro::Task<> scan = state.scanOpportunities();
    ASSERT_TRUE(events->waitForKept(1));
    // The requests are still held here, so this wait can end only if the second call does not wait
    // for the first scan.
    QCoro::waitFor(state.scanOpportunities());
    EXPECT_TRUE(state.scanningOpportunities()) << "the running scan goes on";
    EXPECT_FALSE(state.oppScan().has_value());
    events->release();
    QCoro::waitFor(scan);

    // Two listed events make two requests, both from the first scan; a second scan would have
    // added its own.
    EXPECT_EQ(askedSlugs(w).size(), 2u) << "the second call asked nothing";
    EXPECT_EQ(scanningSeen, (std::vector<bool>{true, false}));
    EXPECT_TRUE(state.oppScan().has_value());
}

}  // namespace
}  // namespace ondrika
