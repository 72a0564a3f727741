/*
 * Runs the daily picks on fake servers with a fake clock, from choosing among the listed markets
 * to the stored result. A pass publishes its progress as a pair of done and total, fills the picks
 * and the prediction log, and sets the progress back to empty at the end. The tests use that empty
 * value as the sign that no pass is running. They also cover when earlier picks are reused and
 * what happens to a call made during a pass.
 */
#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/state/flow_world.h"
#include "app/support/state_harness.h"
#include "core/news/article_pacer.h"
#include "core/scoring/prediction_log.h"
#include "support/fakes.h"
#include "support/time_at.h"

namespace ondrika {
namespace {

using testing::finishes;
using testing::FlowWorld;
using testing::listedMarket;
using Progress = std::optional<std::pair<std::int64_t, std::int64_t>>;

// A market the picks may choose: enough money in it, a month to run, an open price.
Market eligible(const FlowWorld& flow, const std::string& id, const std::string& question) {
    Market market = listedMarket(id, question, 0.4);
    // Counted from the fake clock, the one the state runs on, so the market stays a month from its
    // end whatever the real date is.
    market.endDate = flow.harness.clock.now() + std::chrono::hours(24 * 30);
    market.volume24h = 20'000;
    return market;
}

std::vector<Market> threeTopics(const FlowWorld& flow) {
    return {eligible(flow, "1", "Will Bitcoin close above its yearly open in April?"),
            eligible(flow, "2", "Will Marta Quell win the Ohio Senate race?"),
            eligible(flow, "3", "Will the Harbor Bridge reopen to traffic in April?")};
}

// Every value picksProgress takes, in order.
struct Recorded {
    std::vector<Progress> values;
    explicit Recorded(AppState& state) {
        // Captures this object, so it must stay in place while the state can still send the
        // signal.
        QObject::connect(&state, &AppState::picksProgressChanged, &state,
                         [this, &state] { values.push_back(state.picksProgress()); });
    }
};

TEST(Picks, ProgressRunsFromTheStartThroughEachMarketAndEndsEmpty) {
    FlowWorld flow;
    flow.state->setMarkets(threeTopics(flow));
    Recorded progress(*flow.state);
    int logChanges = 0;
    QObject::connect(flow.state.get(), &AppState::predictionLogChanged, [&] { ++logChanges; });
    auto run = flow.state->runDailyPicks();
    ASSERT_TRUE(finishes(run));

    // The first pair, 0 of 1, stands in until the markets are chosen. The total then becomes 3 and
    // the first number climbs by one for each market finished.
    EXPECT_EQ(progress.values, (std::vector<Progress>{std::pair(0, 1), std::pair(0, 3), std::pair(1, 3),
                                                       std::pair(2, 3), std::pair(3, 3), std::nullopt}));
    ASSERT_EQ(flow.state->picks().size(), 3u);
    EXPECT_EQ(flow.state->predictionLog().size(), 3u) << "every pick is logged";
    EXPECT_EQ(logChanges, 1) << "the log is published once for the pass";
    // Saves may still be pending at this point; flushing them first makes the store hold what the
    // reads below expect.
    flow.state->flushSaves();
    const auto saved = flow.state->store().load(PredictionLog::storeKey, PredictionLog::fromJson);
    ASSERT_TRUE(saved.value);
    EXPECT_EQ(saved.value->size(), 3u) << "and saved with every pick";
    EXPECT_EQ(flow.state->store().loadJson("daily-picks").state, DocumentState::present);
    EXPECT_TRUE(flow.state->reports().empty()) << "picks are not the history";
}

TEST(Picks, ThePassTakesItsArticleSearchTurnsFromThePacerTheStateWasGiven) {
    testing::FakeClock pacerClock{testing::at("2026-03-10T12:00:00Z")};
    testing::FakeSleeper pacerSleeper;
    // Declared before the world that gets a pointer to it, so it is destroyed after the state that
    // uses it.
    ArticlePacer pacer(pacerClock, pacerSleeper);
    FlowWorld flow([&](AppState::Options& options) { options.pacer = &pacer; });
    flow.change([](AppSettings& settings) { settings.readArticles = true; });
    flow.state->setMarkets(threeTopics(flow));
    auto run = flow.state->runDailyPicks();
    ASSERT_TRUE(finishes(run));

    const std::size_t searches = flow.world.articles().requests("/api/v2/doc/doc").size();
    ASSERT_GE(searches, 2u) << "the topics with headlines search for articles";
    // The pacer's clock stands still, so the n-th search after the first waits n turns of 5.5 s.
    std::vector<double> turns;
    // With three searches this gives 5.5 and 11. Multiples of 5.5 this small are exact as doubles,
    // so comparing them for equality below is sound.
    for (std::size_t n = 1; n < searches; ++n) turns.push_back(5.5 * static_cast<double>(n));
    // The pass analyses its markets side by side: their waits may begin in any order.
    std::vector<double> pauses = pacerSleeper.pauses();
    std::sort(pauses.begin(), pauses.end());
    EXPECT_EQ(pauses, turns);
}

TEST(Picks, AnEmptyListIsRefreshedFirstAndEndsWithEmptyPicksStored) {
    FlowWorld flow;
    // With no markets here and the other two venues switched off, the list is still empty after
    // the refresh.
    flow.world.polymarket().setMarkets({});
    flow.change([](AppSettings& settings) {
        settings.includeKalshi = false;
        settings.includePolymarketUS = false;
    });
    // An old pick to be replaced: the pass must store its empty result rather than leave the
    // earlier picks standing.
    flow.state->setPicks({makeReport(flow.harness.clock.now(), listedMarket("9", "Old pick?"), {}, {}, {}, "test")});
    Recorded progress(*flow.state);
    auto run = flow.state->runDailyPicks();
    ASSERT_TRUE(finishes(run));

    EXPECT_FALSE(flow.world.polymarket().server().requests("/markets").empty()) << "the list was refreshed";
    // The refresh happens under the opening 0 of 1; then nothing is chosen, so the total drops to
    // 0 before the progress is cleared.
    EXPECT_EQ(progress.values, (std::vector<Progress>{std::pair(0, 1), std::pair(0, 0), std::nullopt}));
    EXPECT_TRUE(flow.state->picks().empty());
    const auto stored = flow.state->store().loadJson("daily-picks");
    ASSERT_TRUE(stored.value);
    EXPECT_EQ(stored.value->root().toJson(), Json::array());
    EXPECT_TRUE(flow.state->predictionLog().empty());
}

TEST(Picks, FindMeABetReusesPicksYoungerThanTwelveHours) {
    struct Case {
        const char* name;
        std::chrono::minutes age;  // of the oldest pick
        bool runs;
    };
    // The limit itself counts as too old: 719 minutes reuses the picks, 720 starts a pass.
    const Case cases[] = {
        {"11 h 59 min", std::chrono::minutes(11 * 60 + 59), false},
        {"12 h", std::chrono::minutes(12 * 60), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlowWorld flow;
        // Nothing the picks may choose: a run ends at once.
        flow.state->setMarkets({listedMarket("5", "Will it rain in Paris?")});
        const TimePoint now = flow.harness.clock.now();
        // The pick five minutes old is there in both rows, so a rule that looked at the newest
        // pick would never start a pass and the second row would fail.
        flow.state->setPicks({makeReport(now - std::chrono::minutes(5), listedMarket("6", "New?"), {}, {}, {}, "test"),
                              makeReport(now - c.age, listedMarket("7", "Old?"), {}, {}, {}, "test")});
        Recorded progress(*flow.state);
        flow.state->findMeABet();
        EXPECT_EQ(flow.state->route(), Route::picks());
        // Read before the event loop runs again, so the progress must already be set when the call
        // returns.
        EXPECT_EQ(flow.state->picksProgress().has_value(), c.runs);
        ASSERT_TRUE(FlowWorld::until([&] { return !flow.state->picksProgress(); }));
        // A pass finds nothing to choose and leaves the picks empty, while reuse keeps the two set
        // above.
        EXPECT_EQ(flow.state->picks().empty(), c.runs);
        EXPECT_EQ(progress.values.empty(), !c.runs);
    }
}

TEST(Picks, TheBudgetIsTwentyForClaudeAndTenOtherwise) {
    for (const AIProviderChoice provider : allAIProviderChoices) {
        EXPECT_EQ(AppState::picksBudget(provider), provider == AIProviderChoice::claude ? 20 : 10)
            << static_cast<int>(provider);
    }
}

TEST(Picks, ASecondCallWhileOneRunsStartsNothing) {
    FlowWorld flow;
    flow.state->setMarkets({eligible(flow, "1", "Will Bitcoin close above its yearly open in April?")});
    const auto reading = flow.holdAI();
    auto first = flow.state->runDailyPicks();
    // Waits until the first pass is held at its AI request, so the calls below surely come in the
    // middle of it.
    ASSERT_TRUE(FlowWorld::arrived(*reading));

    auto second = flow.state->runDailyPicks();
    // Ready at once, without the event loop: the second call returned instead of waiting for the
    // first.
    EXPECT_TRUE(second.isReady());
    // Leaves no recent picks to reuse, so only the pass already running can keep the next call
    // from starting another.
    flow.state->setPicks({});
    flow.state->findMeABet();
    EXPECT_EQ(flow.state->route(), Route::picks());

    reading->release();
    ASSERT_TRUE(finishes(first));
    // Gives a wrongly started second pass the chance to send its request before the requests are
    // counted.
    FlowWorld::drain();
    EXPECT_EQ(flow.world.ai().requests("/v1/chat/completions").size(), 1u);
    EXPECT_EQ(flow.state->picks().size(), 1u);
    EXPECT_EQ(flow.state->predictionLog().size(), 1u);
    EXPECT_FALSE(flow.state->picksProgress());
}

}  // namespace
}  // namespace ondrika
