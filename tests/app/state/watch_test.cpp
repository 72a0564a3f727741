/*
 * Runs the app state's watch pass against fake exchanges and a fake news search, and checks which
 * analysed markets are priced, which requests go out and which alerts are posted. A typical test
 * builds a StateWorld, seeds reports whose ages are set against the world's clock, lists matching
 * markets, then runs one or more passes and reads the results back from the state, the posted
 * alerts and the recorded requests. Posted alerts pile up across passes, so the expected counts
 * are running totals unless a test clears them. Calling make a second time on one world stands for
 * a restart, with saved alert keys carried over.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/state/app_state.h"
#include "core/discovery/watch.h"
#include "loops_world.h"
#include "support/fake_news.h"
#include "support/fake_polymarket.h"
#include "support/fake_polymarket_us.h"

namespace ondrika {
namespace {

using testing::electionCandidate;
using testing::StateWorld;

const std::string question = "Will the bill pass the senate?";

// The price is the one held in the report, so it is the baseline that later live prices are
// compared with.
Market analysed(const std::string& id, double price) {
    return testing::watchedMarket(Venue::polymarket, id, price, question);
}

// The No price is derived from the Yes price: 0.54 is listed as "0.540000" and "0.460000", since
// std::to_string writes six decimals.
void listAt(StateWorld& w, const std::string& id, double price) {
    w.world.polymarket().setMarkets(
        {testing::fakeMarket(id, question, {"Yes", "No"}, {std::to_string(price), std::to_string(1 - price)})});
}

// ASSERT_TRUE needs a void function and returns only from this helper, so after a failed pass the
// calling test still runs its remaining checks.
void pass(AppState& state) {
    auto watching = state.watchOnce();
    ASSERT_TRUE(testing::finishes(watching));
}

// Alerts are recognised by their exact title, so rewording it in the app means changing it here
// too.
std::size_t moveAlerts(const StateWorld& w) {
    std::size_t count = 0;
    for (const auto& posted : w.posted) count += posted.title == "A market you analysed has moved";
    return count;
}

TEST(Watch, OffStampsNothing) {
    StateWorld w;
    AppState& state = w.make();
    testing::watchOff(state);
    // The report is brand new, so its age cannot be why the pass does nothing.
    state.setReports({testing::reportOn(analysed("m1", 0.5), w.clock.now())});

    pass(state);
    EXPECT_FALSE(state.lastWatch());
    EXPECT_TRUE(w.world.polymarket().server().requests().empty()) << "nothing is fetched";
    EXPECT_FALSE(state.store().loadJson("watch-alerted").value) << "nothing is saved";
}

TEST(Watch, MovesAlertOncePerWholeStepAndSmallMovesOnlyUpdateThePrice) {
    StateWorld w;
    AppState& state = w.make();
    state.setReports({testing::reportOn(analysed("m1", 0.5), w.clock.now() - std::chrono::hours(1))});

    struct Case {
        double live;
        std::size_t alertsSoFar;
    };
    // The cases fit whole steps of 0.05 from the analysed 0.5: 0.54 is short of a step, 0.56
    // passes the first, 0.61 the second, 0.56 again lands on a step already told, and 0.44 is the
    // first step downwards, which counts apart from the upward one.
    const std::vector<Case> cases = {{0.54, 0}, {0.56, 1}, {0.61, 2}, {0.56, 2}, {0.44, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.live);
        listAt(w, "m1", c.live);
        pass(state);
        EXPECT_EQ(moveAlerts(w), c.alertsSoFar);
        EXPECT_NEAR(state.livePrices().at("polymarket:m1"), c.live, 1e-9);
        EXPECT_TRUE(state.lastWatch());
    }
    ASSERT_GE(w.posted.size(), 1u);
    // The first pass, at 0.54, posts no move, so the first alert is the one for 0.56.
    EXPECT_EQ(w.posted[0].body, Watch::moveText(question, 0.5, 0.56, "since you analysed it"));

    // A new state on the same folder remembers what was told.
    w.posted.clear();
    // From here the test goes through w.state, because the reference above was taken from the
    // earlier make.
    w.make();
    // The price stays where the last alert was posted, so any move alert now would be a repeat.
    listAt(w, "m1", 0.44);
    pass(*w.state);
    EXPECT_EQ(moveAlerts(w), 0u) << "the keys survive a restart";
}

TEST(Watch, OnlyTheLastTwoWeeksAreWatchedAndEachMarketOnce) {
    StateWorld w;
    AppState& state = w.make();
    const TimePoint now = w.clock.now();
    // 14 days are 14 × 86,400 = 1,209,600 seconds, so the two ages sit on either side of the
    // limit.
    state.setReports({
        testing::reportOn(analysed("young", 0.5), now - std::chrono::seconds(1'209'599)),
        testing::reportOn(analysed("old", 0.5), now - std::chrono::seconds(1'209'600)),
        testing::reportOn(analysed("young", 0.5), now - std::chrono::seconds(1'209'599)),
    });
    // Both markets are listed with the same move, which leaves age as the only difference between
    // them. The jump from 0.5 to 0.7 spans several steps, yet one pass posts a single alert for
    // it.
    w.world.polymarket().setMarkets({testing::fakeMarket("young", question, {"Yes", "No"}, {"0.7", "0.3"}),
                                     testing::fakeMarket("old", question, {"Yes", "No"}, {"0.7", "0.3"})});
    pass(state);
    EXPECT_EQ(state.livePrices().count("polymarket:young"), 1u) << "one second younger than 14 days is watched";
    EXPECT_EQ(state.livePrices().count("polymarket:old"), 0u) << "exactly 14 days old is not";
    EXPECT_EQ(moveAlerts(w), 1u) << "two reports on one market take one place";
}

TEST(Watch, OnlyTheFiveNewestGetAHeadlineSearch) {
    StateWorld w;
    AppState& state = w.make();
    std::vector<AnalysisReport> reports;
    std::vector<Json> listed;
    for (int i = 0; i < 6; ++i) {
        const std::string id = "m" + std::to_string(i);
        // Ages run from one minute for m0 to six for m5, so the order from newest to oldest has no
        // ties.
        reports.push_back(testing::reportOn(analysed(id, 0.5), w.clock.now() - std::chrono::minutes(i + 1)));
        listed.push_back(testing::fakeMarket(id, question));
    }
    state.setReports(reports);
    w.world.polymarket().setMarkets(listed);
    pass(state);
    EXPECT_EQ(state.livePrices().size(), 6u) << "every one is priced";
    // All six markets share one question, so five requests also show that searches are made per
    // market and not per question text.
    EXPECT_EQ(w.world.newsSearch().requests("/rss/search").size(), 5u) << "the sixth gets no headline search";
}

TEST(Watch, AKalshiMarketNoLongerLoadedIsSkipped) {
    StateWorld w;
    AppState& state = w.make();
    state.setReports({testing::reportOn(testing::watchedMarket(Venue::kalshi, "K-1", 0.5, question), w.clock.now())});
    pass(state);
    EXPECT_TRUE(state.livePrices().empty());
    // A market without a price does not stop the pass from completing and being stamped.
    EXPECT_TRUE(state.lastWatch());
}

TEST(Watch, AHeadlineAlertsOnlyWhenPublishedAfterTheAnalysis) {
    struct Case {
        const char* name;
        std::chrono::hours published;  // from the analysis
        std::size_t alerts;
    };
    const Case cases[] = {{"older than the analysis", std::chrono::hours(-1), 0},
                          {"newer than the analysis", std::chrono::hours(1), 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh world for each case keeps posted alerts and saved keys from leaking into the
        // next.
        StateWorld w;
        AppState& state = w.make();
        // Three hours back leaves room for both cases in the past: the headlines are four and two
        // hours old.
        const TimePoint analysedAt = w.clock.now() - std::chrono::hours(3);
        state.setReports({testing::reportOn(analysed("m1", 0.5), analysedAt)});
        listAt(w, "m1", 0.5);
        w.world.addNewsFeed({"bill", "senate"},
                            {testing::headline("Senate vote on the bill pass set", "Wire", analysedAt + c.published,
                                               "https://news.example/bill")});
        for (int i = 0; i < 2; ++i) pass(state);
        std::size_t stories = 0;
        for (const auto& posted : w.posted) stories += posted.title == "New story on a market you analysed";
        EXPECT_EQ(stories, c.alerts) << "and told once over two passes";
    }
}

TEST(Watch, AUSMarketIsFetchedOnlyWhileTheUSExchangeIsOn) {
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on ? "US on" : "US off");
        StateWorld w;
        AppState& state = w.make();
        // The settings are copied and one field is changed, so the rest keep their values.
        AppSettings settings = state.settings();
        settings.includePolymarketUS = on;
        state.setSettings(settings);
        state.setReports({testing::reportOn(testing::watchedMarket(Venue::polymarketUS, "U-1", 0.5, question, "us-bill"),
                                            w.clock.now())});
        pass(state);
        // With the exchange off the request list must be empty; with it on, at least one request
        // must be there.
        EXPECT_EQ(w.world.polymarketUS().server().requests().empty(), !on);
    }
}

TEST(Watch, APriceMistakeIsToldOnceOverTwoPassesAndAfterARestart) {
    StateWorld w;
    Json listedMarket = electionCandidate("a1", "Alice");
    // The slug ties the listed market to the event below, which holds all three candidates. No
    // report is set in this test, so the find does not depend on an analysed market.
    listedMarket["events"] = Json::array({{{"slug", "complete"}, {"title", "Election complete"}}});
    w.world.polymarket().setMarkets({listedMarket});
    w.world.polymarket().setEvents({{{"id", "complete"},
                                     {"slug", "complete"},
                                     {"title", "Election complete"},
                                     {"markets", {electionCandidate("a1", "Alice"), electionCandidate("a2", "Bram"),
                                                  electionCandidate("a3", "Chen")}}}});
    const auto mistakes = [&w] {
        std::size_t count = 0;
        for (const auto& posted : w.posted) count += posted.title == "Price mistake found";
        return count;
    };
    AppState& state = w.make();
    pass(state);
    ASSERT_FALSE(state.opportunities().empty()) << "three Yes shares for 90 cents pay a dollar";
    EXPECT_EQ(mistakes(), 1u);
    pass(state);
    EXPECT_EQ(mistakes(), 1u) << "the second pass finds it again and tells nothing";

    w.make();
    pass(*w.state);
    // The posted alerts are not cleared before the restart, so the total stays at one rather than
    // dropping to zero.
    EXPECT_EQ(mistakes(), 1u) << "the keys survive a restart";
}

}  // namespace
}  // namespace ondrika
