#include "core/scoring/track_record.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/util/encoding.h"

namespace ondrika {
namespace {

TimePoint hour(int hours) { return TimePoint{} + std::chrono::hours(hours); }

LoggedPrediction graded(const std::string& market, double price, bool won, int at = 0) {
    LoggedPrediction row;
    row.id = makeUUID();
    row.createdAt = hour(at);
    row.marketID = market;
    row.question = "Will " + market + " happen?";
    row.leadTokenID = "token-" + market;
    row.marketPrice = price;
    row.engineFair = price;
    row.engineFairNoAI = price;
    row.leadWon = won;
    row.resolvedCheckedAt = hour(at + 100);
    return row;
}

LoggedPrediction pending(const std::string& market, double price, int at = 0) {
    LoggedPrediction row = graded(market, price, false, at);
    row.leadWon.reset();
    row.resolvedCheckedAt.reset();
    return row;
}

TEST(TrackRecord, AnEmptyLogHasNothingToScore) {
    const TrackRecord record = TrackRecord::compute({});
    EXPECT_EQ(record.resolved, 0);
    EXPECT_EQ(record.pending, 0);
    EXPECT_TRUE(std::isnan(record.marketBrier));
    EXPECT_TRUE(std::isnan(record.engineBrier));
    EXPECT_TRUE(std::isnan(record.engineNoAIBrier));
    EXPECT_EQ(record.picks, 0);
    EXPECT_EQ(record.pickROI, 0);
    EXPECT_EQ(record.calls, 0);
    EXPECT_EQ(record.callROI, 0);
    EXPECT_TRUE(record.newsBuckets.empty());
    EXPECT_EQ(record.news, SignalGrade{});
    EXPECT_EQ(record.whales, SignalGrade{});
}

TEST(TrackRecord, BrierScoresOfMarketEngineAndEngineWithoutAI) {
    auto a = graded("a", 0.6, true);
    a.engineFair = 0.8;
    a.engineFairNoAI = 0.7;
    auto b = graded("b", 0.3, false, 1);
    b.engineFair = 0.1;
    b.engineFairNoAI = 0.5;
    const TrackRecord record = TrackRecord::compute({a, b});
    EXPECT_EQ(record.resolved, 2);
    EXPECT_DOUBLE_EQ(record.marketBrier, (0.16 + 0.09) / 2);
    EXPECT_DOUBLE_EQ(record.engineBrier, (0.04 + 0.01) / 2);
    EXPECT_DOUBLE_EQ(record.engineNoAIBrier, (0.09 + 0.25) / 2);
}

TEST(TrackRecord, CountsOneGradedRowPerMarketPricedInsideTheBand) {
    struct Case {
        const char* name;
        std::vector<LoggedPrediction> log;
        std::int64_t resolved;
        std::int64_t pending;
        double marketBrier;  // NaN: none counted
    };
    const double none = std::nan("");
    const Case cases[] = {
        {"the later of two graded rows counts", {graded("m", 0.2, true, 5), graded("m", 0.4, true, 1)}, 1, 0, 0.64},
        {"on equal times the earlier row in the log stays",
         {graded("m", 0.2, true, 5), graded("m", 0.4, true, 5)}, 1, 0, 0.64},
        {"a price of 0.99 counts nowhere", {graded("m", 0.99, true)}, 0, 0, none},
        {"a price of 0.01 counts nowhere", {graded("m", 0.01, false)}, 0, 0, none},
        {"an excluded grade leaves its pending row pending", {graded("m", 0.99, true), pending("m", 0.5)}, 0, 1, none},
        {"a counted grade hides a pending row of the market", {graded("m", 0.5, true), pending("m", 0.5, 2)}, 1, 0,
         0.25},
        {"pending markets count once", {pending("m", 0.5), pending("m", 0.6, 1), pending("n", 0.5)}, 0, 2, none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TrackRecord record = TrackRecord::compute(c.log);
        EXPECT_EQ(record.resolved, c.resolved);
        EXPECT_EQ(record.pending, c.pending);
        if (std::isnan(c.marketBrier)) EXPECT_TRUE(std::isnan(record.marketBrier));
        else EXPECT_DOUBLE_EQ(record.marketBrier, c.marketBrier);
    }
}

TEST(TrackRecord, PicksAndCallsWinLoseAndPayPerDollar) {
    struct Bet {
        std::optional<std::int64_t> side;
        std::optional<double> cost;
        bool leadWon;
    };
    struct Case {
        const char* name;
        std::vector<Bet> bets;
        std::int64_t count;
        std::int64_t wins;
        double roi;
    };
    const Case cases[] = {
        {"a winning bet at 0.25 returns 3", {{0, 0.25, true}}, 1, 1, 3},
        {"a losing bet returns -1", {{0, 0.5, false}}, 1, 0, -1},
        {"one of each averages to 1", {{0, 0.25, true}, {0, 0.5, false}}, 2, 1, 1},
        {"backing the other outcome wins when the lead loses", {{1, 0.5, false}}, 1, 1, 1},
        {"backing the other outcome loses when the lead wins", {{1, 0.5, true}}, 1, 0, -1},
        {"a price of 0 is not counted", {{0, 0.0, true}}, 0, 0, 0},
        {"a side without a price is not counted", {{0, std::nullopt, true}}, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<LoggedPrediction> pickLog, callLog;
        int at = 0;
        for (const Bet& bet : c.bets) {
            auto row = graded("m" + std::to_string(at), 0.5, bet.leadWon, at);
            ++at;
            auto call = row;
            row.pickOutcomeIndex = bet.side;
            row.pickPrice = bet.cost;
            call.callSide = bet.side;
            call.callCost = bet.cost;
            pickLog.push_back(row);
            callLog.push_back(call);
        }
        const TrackRecord picks = TrackRecord::compute(pickLog);
        EXPECT_EQ(picks.picks, c.count);
        EXPECT_EQ(picks.pickWins, c.wins);
        EXPECT_DOUBLE_EQ(picks.pickROI, c.roi);
        EXPECT_EQ(picks.calls, 0);
        const TrackRecord calls = TrackRecord::compute(callLog);
        EXPECT_EQ(calls.calls, c.count);
        EXPECT_EQ(calls.callWins, c.wins);
        EXPECT_DOUBLE_EQ(calls.callROI, c.roi);
        EXPECT_EQ(calls.picks, 0);
    }
}

TEST(TrackRecord, NewsBucketsBandTheNewsDecision) {
    std::vector<LoggedPrediction> log;
    const double mores[] = {0.45, 0.55, 0.99, 0.12};
    const bool wins[] = {true, false, true, true};
    for (int i = 0; i < 4; ++i) {
        auto row = graded("m" + std::to_string(i), 0.5, wins[i], i);
        row.decisions = AIDecisions{AIDecisions::News{mores[i], 1 - mores[i], 0}, std::nullopt, std::nullopt, "d", {}};
        log.push_back(row);
    }
    auto noNews = graded("x", 0.5, true, 9);
    noNews.decisions = AIDecisions{};
    log.push_back(noNews);
    const auto buckets = TrackRecord::compute(log).newsBuckets;
    ASSERT_EQ(buckets.size(), 2u) << "0.99 lands in no band; a decision without news adds nothing";
    EXPECT_EQ(buckets[0].low, 0.10);
    EXPECT_EQ(buckets[0].count, 1);
    EXPECT_EQ(buckets[1].low, 0.40);
    EXPECT_EQ(buckets[1].count, 2);
    EXPECT_DOUBLE_EQ(buckets[1].avgPrice, 0.5);
    EXPECT_DOUBLE_EQ(buckets[1].yesRate, 0.5);
}

TEST(SignalGrade, GradeVectors) {
    const SignalGrade one = SignalGrade::grade({{0.5, 0.6, true}});
    EXPECT_EQ(one.n, 1);
    EXPECT_DOUBLE_EQ(one.marketBrier, 0.25);
    EXPECT_DOUBLE_EQ(one.signalBrier, 0.16);
    EXPECT_DOUBLE_EQ(one.lowerBound, 0.09);
    EXPECT_DOUBLE_EQ(one.advantage(), 0.09);
    EXPECT_FALSE(one.proven());
    EXPECT_EQ(one.needed(), 49);

    // Gains 0.09 and -0.11 (the signal 0.6 against a lost lead): mean -0.01, sd 0.1414...
    const SignalGrade two = SignalGrade::grade({{0.5, 0.6, true}, {0.5, 0.6, false}});
    EXPECT_EQ(two.n, 2);
    EXPECT_DOUBLE_EQ(two.marketBrier, 0.25);
    EXPECT_DOUBLE_EQ(two.signalBrier, 0.26);
    EXPECT_NEAR(two.lowerBound, -0.01 - 1.645 * std::sqrt(0.02) / std::sqrt(2.0), 1e-12);

    EXPECT_EQ(SignalGrade::grade({}), SignalGrade{});
    EXPECT_EQ(SignalGrade{}.needed(), 50);
}

TEST(SignalGrade, ProvenFromFiftyMarketsWithAPositiveLowerBound) {
    struct Case {
        std::size_t count;
        bool proven;
    };
    const Case cases[] = {{49, false}, {50, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        const std::vector<SignalGrade::Triple> same(c.count, {0.5, 0.6, true});
        const SignalGrade grade = SignalGrade::grade(same);
        EXPECT_NEAR(grade.lowerBound, 0.09, 1e-12) << "identical gains have no spread";
        EXPECT_EQ(grade.proven(), c.proven);
        EXPECT_EQ(grade.needed(), c.proven ? 0 : 1);
    }
    const std::vector<SignalGrade::Triple> worse(60, {0.5, 0.4, true});
    EXPECT_FALSE(SignalGrade::grade(worse).proven());
}

std::vector<LoggedPrediction> logWithFaces(std::size_t markets, std::optional<double> news,
                                           std::optional<double> whale) {
    std::vector<LoggedPrediction> log;
    for (std::size_t i = 0; i < markets; ++i) {
        auto row = graded("m" + std::to_string(i), 0.5, true, int(i));
        row.newsFace = news;
        row.whaleFace = whale;
        log.push_back(row);
    }
    return log;
}

TEST(SignalPromotion, ASignalIsPromotedFromItsFiftiethGradedMarket) {
    struct Case {
        const char* name;
        std::size_t markets;
        std::optional<double> news;
        std::optional<double> whale;
        bool aiLean;
        bool whaleFlow;
    };
    const Case cases[] = {
        {"49 markets are not enough", 49, 0.6, 0.6, false, false},
        {"50 markets promote both", 50, 0.6, 0.6, true, true},
        {"only the signal that proposed prices", 50, 0.6, std::nullopt, true, false},
        {"a signal that did worse stays off", 50, 0.6, 0.4, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EngineParams params = EngineParams::shipped();
        const auto promotions = promoteProvenSignals(params, TrackRecord::compute(logWithFaces(c.markets, c.news, c.whale)));
        EXPECT_EQ(params.aiLean.validated, c.aiLean);
        EXPECT_EQ(params.whaleFlow.validated, c.whaleFlow);
        EXPECT_EQ(promotions.size(), std::size_t(c.aiLean) + std::size_t(c.whaleFlow));
        EXPECT_EQ(params.calibration, EngineParams::shipped().calibration);
    }
}

TEST(SignalPromotion, WordsTheNoteAndTheNotification) {
    EngineParams params = EngineParams::shipped();
    const auto promotions = promoteProvenSignals(params, TrackRecord::compute(logWithFaces(50, 0.6, std::nullopt)));
    EXPECT_EQ(params.aiLean.note,
              "Proven on 50 resolved analyses on this computer (beat the market price by 0.0900 Brier).");
    ASSERT_EQ(promotions.size(), 1u);
    EXPECT_EQ(promotions[0].title, "The news signal has proven itself");
    EXPECT_EQ(promotions[0].body,
              "It beat the market on 50 resolved markets, so it now moves Ondrika's prices and can produce picks.");

    EngineParams whales = EngineParams::shipped();
    const auto whalePromotion =
        promoteProvenSignals(whales, TrackRecord::compute(logWithFaces(50, std::nullopt, 0.6)));
    ASSERT_EQ(whalePromotion.size(), 1u);
    EXPECT_EQ(whalePromotion[0].title, "The big-money signal has proven itself");
    EXPECT_EQ(whales.whaleFlow.note, params.aiLean.note);
}

TEST(SignalPromotion, AValidatedSignalIsLeftAlone) {
    EngineParams params = EngineParams::shipped();
    params.aiLean = {true, "Set by hand."};
    params.whaleFlow = {true, "Set by hand too."};
    const EngineParams before = params;
    EXPECT_TRUE(promoteProvenSignals(params, TrackRecord::compute(logWithFaces(80, 0.6, 0.6))).empty());
    EXPECT_TRUE(promoteProvenSignals(params, TrackRecord::compute(logWithFaces(80, 0.4, 0.4))).empty());
    EXPECT_EQ(params, before) << "a grade falling back never withdraws a signal";
}

TEST(TrackRecordJson, RoundTripsWithEmptyScoresLeftOut) {
    std::vector<LoggedPrediction> log = logWithFaces(3, 0.6, 0.7);
    log[0].pickOutcomeIndex = 0;
    log[0].pickPrice = 0.4;
    const TrackRecord record = TrackRecord::compute(log);
    EXPECT_EQ(trackRecordFromJson(JsonDocument(toJson(record))), record);
    const Json empty = toJson(TrackRecord::compute({}));
    EXPECT_FALSE(empty.contains("marketBrier"));
    EXPECT_TRUE(std::isnan(trackRecordFromJson(JsonDocument(empty)).engineBrier));
}

}  // namespace
}  // namespace ondrika
