// A forecasting signal is graded on what it really proposed: from the fair-value trail of real
// estimates, through the logged rows, to the promotion of the signal.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/analysis/analysis_report.h"
#include "core/engine/engine_params.h"
#include "core/engine/fair_value.h"
#include "core/scoring/prediction_log.h"
#include "core/scoring/track_record.h"
#include "support/fakes.h"

namespace ondrika {
namespace {

const TimePoint createdAt = fromSecondsSinceEpoch(1'796'000'000);

struct Graded {
    double firstPrice;
    double secondPrice;
    double flow;                            // large-trader dollars toward the first outcome
    std::optional<AIDecisions::News> news;  // the typed news answer, when the analysis had one
    bool leadWon;
};

// Each market priced the way the analysis prices it (shipped parameters, experimental signals
// off), logged, then graded.
std::vector<LoggedPrediction> logOf(const std::vector<Graded>& markets) {
    const EngineParams params = EngineParams::shipped();
    testing::FakeClock clock(createdAt);
    std::vector<LoggedPrediction> log;
    for (std::size_t i = 0; i < markets.size(); ++i) {
        const Graded& graded = markets[i];
        Market market;
        market.venue = Venue::polymarket;
        market.venueID = std::to_string(i);
        market.question = "Will market " + std::to_string(i) + " resolve Yes?";
        market.outcomes = {{"Yes", graded.firstPrice, "yes-" + std::to_string(i)},
                           {"No", graded.secondPrice, "no-" + std::to_string(i)}};
        EdgeEngine::Signals signals;
        signals.whaleNetFlow = graded.flow;
        std::optional<AIDecisions> decisions;
        if (graded.news) decisions = AIDecisions{graded.news, std::nullopt, std::nullopt, "Doz", AITier::pro};
        const FairEstimate fair =
            FairValue::estimate(market, signals, std::nullopt, std::nullopt, decisions, params, false);
        AnalysisReport report = makeReport(createdAt + std::chrono::hours(i), market, signals, fair, {}, "test");
        report.decisions = decisions;
        LoggedPrediction row = LoggedPrediction::fromReport(report, fair.probabilities.front(), clock);
        row.leadWon = graded.leadWon;
        row.resolvedCheckedAt = createdAt + std::chrono::hours(10'000);
        log.push_back(row);
    }
    return log;
}

TEST(SignalGradeHonesty, SignalsThatNeverMovedThePriceAreNeverPromoted) {
    // 320 markets quoted 0.30 / 0.75, no large-trader flow and a news answer that leans nowhere;
    // the first outcome wins 80 of them. Neither step proposes anything: each only hands on the
    // normalised price (0.2857...), which happens to beat the raw 0.30 on these markets.
    std::vector<Graded> markets;
    for (int i = 0; i < 320; ++i) markets.push_back({0.30, 0.75, 0, AIDecisions::News{0.3, 0.4, 0.3}, i % 4 == 0});
    const TrackRecord record = TrackRecord::compute(logOf(markets));
    ASSERT_EQ(record.resolved, 320);
    EXPECT_EQ(record.whales.n, 0) << "the flow step never moved the price";
    EXPECT_EQ(record.news.n, 0) << "the news step never moved the price";

    EngineParams params = EngineParams::shipped();
    EXPECT_TRUE(promoteProvenSignals(params, record).empty());
    EXPECT_FALSE(params.whaleFlow.validated);
    EXPECT_FALSE(params.aiLean.validated);
}

TEST(SignalGradeHonesty, ASignalThatBeatsThePriceItStartedFromIsPromoted) {
    // The same lopsided quotes, now with large traders (and the news) on the winning side every
    // time: the proposals beat the normalised price each step started from.
    std::vector<Graded> markets;
    for (int i = 0; i < 60; ++i) {
        const bool won = i % 4 == 0;
        const AIDecisions::News news = won ? AIDecisions::News{0.8, 0.1, 0.1} : AIDecisions::News{0.1, 0.1, 0.8};
        markets.push_back({0.30, 0.75, won ? 50'000.0 : -50'000.0, news, won});
    }
    const TrackRecord record = TrackRecord::compute(logOf(markets));
    EXPECT_EQ(record.whales.n, 60);
    EXPECT_EQ(record.news.n, 60);
    EXPECT_GT(record.whales.advantage(), 0);
    EXPECT_NEAR(record.whales.marketBrier, (15 * std::pow(1 - 0.3 / 1.05, 2) + 45 * std::pow(0.3 / 1.05, 2)) / 60,
                1e-12)
        << "compared with the normalised price the step started from, not the raw 0.30";

    EngineParams params = EngineParams::shipped();
    const auto promotions = promoteProvenSignals(params, record);
    EXPECT_EQ(promotions.size(), 2u);
    EXPECT_TRUE(params.whaleFlow.validated);
    EXPECT_TRUE(params.aiLean.validated);
}

}  // namespace
}  // namespace ondrika
