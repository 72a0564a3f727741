#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/analysis/analysis_report.h"
#include "core/analysis/bet_call.h"
#include "core/analysis/verdict.h"
#include "core/engine/engine_params.h"
#include "core/engine/fair_value.h"
#include "core/scoring/prediction_log.h"
#include "support/fakes.h"
#include "support/locale_pin.h"

namespace ondrika {
namespace {

const TimePoint created = fromSecondsSinceEpoch(1'796'000'000);

Market market(Venue venue, std::string venueID, std::vector<Outcome> outcomes) {
    Market market;
    market.venue = venue;
    market.venueID = std::move(venueID);
    market.question = "Will it rain in Paris on Friday?";
    market.outcomes = std::move(outcomes);
    market.bestBid = 0.39;
    market.bestAsk = 0.41;
    return market;
}

Market polymarketBinary() {
    return market(Venue::polymarket, "512", {{"Yes", 0.4, "tok-yes"}, {"No", 0.6, "tok-no"}});
}

AnalysisReport report(Market market, FairEstimate fair = {}) {
    return makeReport(created, std::move(market), EdgeEngine::Signals{}, std::move(fair), {}, "2026-12-03");
}

TEST(LoggedPredictionFromReport, TheLeadKeyPriceAndFairValue) {
    struct Case {
        const char* name;
        Market market;
        std::vector<double> probabilities;
        const char* key;
        double price;
        double fair;
    };
    const Case cases[] = {
        {"a Polymarket lead token", polymarketBinary(), {0.45, 0.55}, "tok-yes", 0.4, 0.45},
        {"a Kalshi ticker", market(Venue::kalshi, "KXRAIN-26", {{"Yes", 0.3, {}}, {"No", 0.7, {}}}), {}, "kalshi:KXRAIN-26",
         0.3, 0.3},
        {"a Kalshi market whose lead carries a token", market(Venue::kalshi, "KXRAIN-26", {{"Yes", 0.3, "t"}, {"No", 0.7, {}}}),
         {0.32}, "t", 0.3, 0.32},
        {"no outcomes", market(Venue::polymarket, "512", {}), {}, "", 0, 0},
        {"no outcomes on Kalshi", market(Venue::kalshi, "KX-1", {}), {}, "kalshi:KX-1", 0, 0},
        {"a lead without a token", market(Venue::polymarket, "512", {{"Yes", 0.4, {}}, {"No", 0.6, "n"}}), {}, "", 0.4,
         0.4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FairEstimate fair;
        fair.probabilities = c.probabilities;
        const AnalysisReport source = report(c.market, fair);
        const LoggedPrediction row = LoggedPrediction::fromReport(source, 0.41);
        EXPECT_EQ(row.id, source.id);
        EXPECT_EQ(row.createdAt, created);
        EXPECT_EQ(row.marketID, c.market.id());
        EXPECT_EQ(row.question, c.market.question);
        EXPECT_EQ(row.leadTokenID, c.key);
        EXPECT_EQ(row.marketPrice, c.price);
        EXPECT_EQ(row.engineFair, c.fair);
        EXPECT_EQ(row.engineFairNoAI, 0.41);
        EXPECT_TRUE(row.isPending());
        EXPECT_TRUE(row.verdict.has_value());
    }
}

TEST(LoggedPredictionFromReport, SignalFacesComeFromTheFirstMatchingStep) {
    struct Face {
        std::optional<double> proposed;
        std::optional<double> from;  // the lead of the last applied step before it
    };
    struct Case {
        const char* name;
        std::vector<FairStep> steps;
        Face news;
        Face whale;
    };
    const Case cases[] = {
        {"none", {{"Market price", 0.4, true, {}}}, {}, {}},
        {"the first of two news steps, applied or not",
         {{"Market price", 0.4, true, {}},
          {"News evidence (AI decision)", 0.47, false, {}},
          {"News evidence (AI decision)", 0.52, true, {}}},
         {0.47, 0.4},
         {}},
        {"the judgement step gives no face", {{"News & rules evidence (AI)", 0.47, true, {}}}, {}, {}},
        {"large-trader flow after a calibration that was not applied",
         {{"Market price", 0.4, true, {}}, {"Calibration", 0.38, false, {}}, {"Large-trader flow", 0.43, false, {}}},
         {},
         {0.43, 0.4}},
        {"news after an applied flow step starts from the flow's price",
         {{"Market price", 0.4, true, {}},
          {"Calibration", 0.41, true, {}},
          {"Large-trader flow", 0.43, true, {}},
          {"News evidence (AI decision)", 0.45, false, {}}},
         {0.45, 0.43},
         {0.43, 0.41}},
        {"a trail without an applied step before the face", {{"Large-trader flow", 0.43, false, {}}}, {}, {0.43, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FairEstimate fair{{0.4, 0.6}, c.steps, 1, {}};
        const LoggedPrediction row = LoggedPrediction::fromReport(report(polymarketBinary(), fair), 0.4);
        EXPECT_EQ(row.newsFace, c.news.proposed);
        EXPECT_EQ(row.newsFrom, c.news.from);
        EXPECT_EQ(row.whaleFace, c.whale.proposed);
        EXPECT_EQ(row.whaleFrom, c.whale.from);
    }
}

TEST(LoggedPredictionFromReport, CopiesTheAIPickVerdictAndCall) {
    testing::PinnedLocale pin;
    testing::FakeClock clock(created);
    AnalysisReport full = report(polymarketBinary(), FairEstimate{{0.5, 0.5}, {}, 1, {}});
    full.aiEngine = "Local model";
    full.decisions = AIDecisions{AIDecisions::News{0.6, 0.3, 0.1}, std::nullopt, std::nullopt, "Doz", AITier::pro};
    AIJudgement judgement;
    judgement.leanOutcome = 1;
    judgement.leanStrength = AIJudgement::Strength::moderate;
    full.judgement = judgement;
    full.pick = EdgeEngine::Pick{0, "Yes", 0.42, 0.5, 0.08, 0.19, 0.1, 60};
    full.suggestedStake = 10;

    const LoggedPrediction row = LoggedPrediction::fromReport(full, 0.44, clock);
    EXPECT_EQ(row.aiEngine, "Local model");
    EXPECT_EQ(row.decisions, full.decisions);
    EXPECT_EQ(row.leanOutcome, 1);
    EXPECT_EQ(row.leanStrength, "moderate");
    EXPECT_EQ(row.pickOutcomeIndex, 0);
    EXPECT_EQ(row.pickPrice, 0.42);
    EXPECT_EQ(row.verdict, VerdictKindInfo::rawValue(Verdict::of(full, clock).kind));
    const auto call = BetCall::of(full, clock);
    ASSERT_TRUE(call.has_value());
    EXPECT_EQ(row.callSide, call->side);
    EXPECT_EQ(row.callCost, call->entry);

    const LoggedPrediction bare = LoggedPrediction::fromReport(report(polymarketBinary()), 0.4, clock);
    EXPECT_EQ(bare.leanOutcome, std::nullopt);
    EXPECT_EQ(bare.leanStrength, std::nullopt);
    EXPECT_EQ(bare.pickOutcomeIndex, std::nullopt);
    EXPECT_EQ(bare.pickPrice, std::nullopt);
    EXPECT_EQ(bare.aiEngine, std::nullopt);
}

TEST(LoggedPredictionFromReport, OnlyTwoOutcomeMarketsCarryABetCall) {
    testing::FakeClock clock(created);
    const Market three =
        market(Venue::polymarket, "9", {{"Red", 0.5, "r"}, {"Blue", 0.3, "b"}, {"Green", 0.2, "g"}});
    const AnalysisReport source = report(three, FairEstimate{{0.5, 0.3, 0.2}, {}, 1, {}});
    ASSERT_TRUE(BetCall::of(source, clock).has_value()) << "a call exists, yet the row leaves it out";
    const LoggedPrediction row = LoggedPrediction::fromReport(source, 0.5, clock);
    EXPECT_EQ(row.callSide, std::nullopt);
    EXPECT_EQ(row.callCost, std::nullopt);
}

TEST(PredictionLogRecord, LogsGradableMarketsWithTheFairValueWithoutAI) {
    testing::PinnedLocale pin;
    testing::FakeClock clock(created);
    AnalysisReport source = report(polymarketBinary(), FairEstimate{{0.55, 0.45}, {}, 1, {}});
    source.signals.whaleNetFlow = 80'000;
    source.decisions = AIDecisions{AIDecisions::News{0.9, 0.05, 0.05}, std::nullopt, std::nullopt, "Doz", AITier::pro};
    AIJudgement judgement;
    judgement.leanOutcome = 1;
    judgement.leanStrength = AIJudgement::Strength::strong;
    source.judgement = judgement;

    const EngineParams params = EngineParams::shipped();
    std::vector<LoggedPrediction> log;
    ASSERT_TRUE(PredictionLog::record(log, source, params, true, clock));
    ASSERT_EQ(log.size(), 1u);
    const auto withoutAI =
        FairValue::estimate(source.market, source.signals, std::nullopt, std::nullopt, std::nullopt, params, true);
    const auto withAI =
        FairValue::estimate(source.market, source.signals, judgement, AITier::pro, source.decisions, params, true);
    EXPECT_EQ(log[0].engineFairNoAI, withoutAI.probabilities.front());
    EXPECT_NE(log[0].engineFairNoAI, withAI.probabilities.front()) << "the AI inputs really were left out";
    EXPECT_EQ(log[0].engineFair, 0.55);

    for (const Market& ungradable : {market(Venue::polymarketUS, "us", {{"Yes", 0.4, "a"}, {"No", 0.6, "b"}}),
                                     market(Venue::kalshi, "", {{"Yes", 0.4, {}}, {"No", 0.6, {}}})}) {
        EXPECT_FALSE(PredictionLog::record(log, report(ungradable), params, false, clock));
    }
    EXPECT_EQ(log.size(), 1u);
}

}  // namespace
}  // namespace ondrika
