/*
 * Runs whole market refreshes against fake servers for three venues and checks what the state ends
 * up with: the merged list, its index, the update time, the last error and the signals sent on the
 * way. Polymarket is the venue that decides the outcome, since its failure fails the refresh while
 * a failing Kalshi is only left out. The later tests hold requests unanswered, which makes visible
 * that the loads overlap and that a failure ends the ones still waiting.
 */
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/state/app_state.h"
#include "app/support/state_harness.h"
#include "support/fake_world.h"

namespace ondrika {
namespace {

using testing::FakeWorld;
using testing::finishes;
using testing::RecordedRequest;
using testing::StateHarness;
using Service = FakeWorld::Service;

const std::string ohioQuestion = "Will Marta Quell win the Ohio Senate race?";

// The state on the fake world, with the extra venues switched as asked, recording how
// `marketsLoading` moved and how often the list was published.
struct Refreshing {
    // The order of these members matters. The world reads the harness's clock and the state takes
    // its options from both, and since members are destroyed in reverse, the state goes before the
    // servers it talks to.
    StateHarness harness;
    FakeWorld world{std::filesystem::path(ONDRIKA_FIXTURES_DIR) / "world", harness.clock.now()};
    AppState state{harness.options(world.endpoints(), world.http())};
    std::vector<bool> loading;
    int published = 0;

    explicit Refreshing(bool kalshi = true, bool polymarketUS = true) {
        AppSettings settings;
        settings.includeKalshi = kalshi;
        settings.includePolymarketUS = polymarketUS;
        state.setSettings(settings);
        // Connected only after the settings are applied, so signals sent during that call are not
        // recorded. The lambdas capture this object, which therefore must stay where it was built.
        QObject::connect(&state, &AppState::marketsLoadingChanged, &state,
                         [this] { loading.push_back(state.marketsLoading()); });
        QObject::connect(&state, &AppState::marketsChanged, &state, [this] { ++published; });
    }

    // A failed assertion here leaves only this helper; the calling test goes on to its own checks.
    void refresh() {
        auto task = state.refreshMarkets();
        ASSERT_TRUE(finishes(task));
    }
    std::vector<Venue> venues() const {
        std::vector<Venue> venues;
        for (const Market& market : state.markets()) venues.push_back(market.venue);
        return venues;
    }
};

// The venues of the list, each run of one venue as one entry: the order the list was merged in.
std::vector<Venue> runs(const std::vector<Venue>& venues) {
    // A venue that comes back later gets a new entry: Polymarket, Polymarket, Kalshi, Polymarket
    // becomes Polymarket, Kalshi, Polymarket. An interleaved list therefore cannot pass for one
    // merged venue by venue.
    std::vector<Venue> runs;
    for (const Venue venue : venues) {
        if (runs.empty() || runs.back() != venue) runs.push_back(venue);
    }
    return runs;
}

bool isMarketListing(const RecordedRequest& request) { return request.path == "/markets"; }

// The first request of each venue's load, kept unanswered until the test lets it go: all three
// can be held together only when each was sent without waiting for the others.
struct HeldVenues {
    std::shared_ptr<testing::RequestHold> polymarket, kalshi, polymarketUS;

    // Must be built before the refresh starts, or the first requests could be answered before the
    // holds exist. For Polymarket only the listing request is held, while for the other two any
    // request counts.
    explicit HeldVenues(FakeWorld& world)
        : polymarket(world.hold(Service::polymarket, isMarketListing)),
          kalshi(world.hold(Service::kalshi)),
          polymarketUS(world.hold(Service::polymarketUS)) {}

    // The waits run one after another, but their order does not matter: a request that has arrived
    // stays held until it is released.
    bool allArrived() const {
        return polymarket->waitForKept(1) && kalshi->waitForKept(1) && polymarketUS->waitForKept(1);
    }
};

TEST(MarketRefresh, AllThreeVenuesAreListedInOrderWithOneIndexPerRefresh) {
    Refreshing refreshing;
    // Set beforehand so that the missing error below shows that a successful refresh clears it,
    // not merely that none was ever set.
    refreshing.state.setLastError("an earlier failure");
    refreshing.refresh();

    const auto& state = refreshing.state;
    EXPECT_EQ(runs(refreshing.venues()), (std::vector<Venue>{Venue::polymarket, Venue::kalshi, Venue::polymarketUS}));
    // A market that two venues list is in the list twice, once for each.
    std::vector<Venue> ohio;
    for (const Market& market : state.markets()) {
        if (market.question == ohioQuestion) ohio.push_back(market.venue);
    }
    EXPECT_EQ(ohio, (std::vector<Venue>{Venue::polymarket, Venue::polymarketUS}));

    EXPECT_FALSE(state.lastError());
    EXPECT_EQ(state.marketsUpdatedAt(), std::optional<TimePoint>(refreshing.harness.clock.now()));
    EXPECT_EQ(refreshing.loading, (std::vector<bool>{true, false}));
    // The index of exactly this list was published with it, once.
    EXPECT_EQ(refreshing.published, 1);
    EXPECT_EQ(state.marketIndex().markets(), state.markets());
    const auto best = MarketMatcher::rank("Marta Quell Ohio Senate", state.marketIndex(), 5, true);
    ASSERT_FALSE(best.empty());

    refreshing.refresh();
    EXPECT_EQ(refreshing.published, 2);
    EXPECT_EQ(state.marketIndex().markets(), state.markets());
}

TEST(MarketRefresh, WithTheExtraVenuesOffOnlyPolymarketIsAsked) {
    Refreshing refreshing(false, false);
    refreshing.refresh();

    EXPECT_FALSE(refreshing.state.markets().empty());
    EXPECT_EQ(runs(refreshing.venues()), std::vector<Venue>{Venue::polymarket});
    EXPECT_EQ(refreshing.world.kalshi().server().requestCount(), 0u);
    EXPECT_EQ(refreshing.world.polymarketUS().server().requestCount(), 0u);
    const auto listings = refreshing.world.polymarket().server().requests("/markets");
    ASSERT_FALSE(listings.empty());
    EXPECT_EQ(listings.front().queryValue("order"), std::optional<std::string>("volume24hr"));
    EXPECT_EQ(refreshing.loading, (std::vector<bool>{true, false}));
}

TEST(MarketRefresh, AFailingKalshiAddsNothingAndIsNotReported) {
    Refreshing refreshing;
    // Every Kalshi request fails, while the other two venues answer as usual.
    refreshing.world.kalshi().fail(testing::FakeKalshi::any(), 503);
    refreshing.state.setLastError("an earlier failure");
    refreshing.refresh();

    EXPECT_EQ(runs(refreshing.venues()), (std::vector<Venue>{Venue::polymarket, Venue::polymarketUS}));
    EXPECT_FALSE(refreshing.state.lastError());
    EXPECT_EQ(refreshing.loading, (std::vector<bool>{true, false}));
}

TEST(MarketRefresh, AFailingPolymarketKeepsTheOldListAndSaysWhy) {
    Refreshing refreshing;
    refreshing.refresh();
    const std::vector<Market> before = refreshing.state.markets();
    const auto updatedBefore = refreshing.state.marketsUpdatedAt();
    ASSERT_FALSE(before.empty());

    // Moves the clock on, so that a failed refresh that wrongly stamped the list would show a time
    // five minutes later than the one kept above.
    refreshing.harness.clock.advance(Seconds(300));
    refreshing.world.polymarket().server().setReply("/markets", testing::FakeReply::json(R"({"error":"down"})", 503));
    // Drops the true and false of the first refresh, leaving just those of the failing one. The
    // publish count is not reset, which is why it is still expected to be 1 below.
    refreshing.loading.clear();
    refreshing.refresh();

    const auto& state = refreshing.state;
    EXPECT_EQ(state.markets(), before);
    EXPECT_EQ(state.marketsUpdatedAt(), updatedBefore);
    EXPECT_EQ(refreshing.published, 1);
    ASSERT_TRUE(state.lastError());
    const std::string& error = *state.lastError();
    const std::string lead = "Couldn't load markets. Check your internet connection. (";
    EXPECT_EQ(error.substr(0, lead.size()), lead);
    // An empty reason would give the lead plus the closing bracket, exactly one character more
    // than the lead, so anything longer holds at least one character of reason.
    EXPECT_GT(error.size(), lead.size() + 1) << "the reason is missing";
    EXPECT_EQ(error.back(), ')');
    EXPECT_EQ(refreshing.loading, (std::vector<bool>{true, false}));
}

TEST(MarketRefresh, TheThreeVenuesAreAskedAtOnce) {
    Refreshing refreshing;
    const HeldVenues held(refreshing.world);

    auto task = refreshing.state.refreshMarkets();
    EXPECT_TRUE(held.allArrived());
    // The task has not been waited for yet, and with all three requests held it cannot have ended.
    EXPECT_TRUE(refreshing.state.marketsLoading());

    for (const auto& hold : {held.polymarket, held.kalshi, held.polymarketUS}) hold->release();
    ASSERT_TRUE(finishes(task));
    EXPECT_EQ(runs(refreshing.venues()), (std::vector<Venue>{Venue::polymarket, Venue::kalshi, Venue::polymarketUS}));
    EXPECT_FALSE(refreshing.state.marketsLoading());
}

TEST(MarketRefresh, APolymarketFailureStopsTheOtherLoadsBeforeItEnds) {
    Refreshing refreshing;
    const HeldVenues held(refreshing.world);

    auto task = refreshing.state.refreshMarkets();
    ASSERT_TRUE(held.allArrived());
    // Put in place before the release, because the test relies on the held listing request being
    // answered with this 404.
    refreshing.world.polymarket().server().setReply("/markets", testing::FakeReply::json("{}", 404));
    held.polymarket->release();

    // Kalshi and Polymarket US never answer: the refresh ends only because it stopped them.
    ASSERT_TRUE(finishes(task));
    EXPECT_FALSE(held.kalshi->released());
    EXPECT_FALSE(held.polymarketUS->released());
    // No refresh succeeded before this one, so there is no older list to keep: the list stays
    // empty, has no update time and was never published.
    EXPECT_TRUE(refreshing.state.markets().empty());
    EXPECT_FALSE(refreshing.state.marketsUpdatedAt());
    ASSERT_TRUE(refreshing.state.lastError());
    EXPECT_EQ(refreshing.loading, (std::vector<bool>{true, false}));
    EXPECT_EQ(refreshing.published, 0);
}

}  // namespace
}  // namespace ondrika
