#include "core/engine/edge_engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/util/dates.h"

namespace ondrika {
namespace {

using namespace std::chrono_literals;

Market twoWay(double first, double second) {
    Market market;
    market.question = "Will it happen?";
    market.outcomes = {{"Yes", first, std::nullopt}, {"No", second, std::nullopt}};
    return market;
}

TEST(EdgeSignals, ReadLiquidityQuotesVolumeAndHorizon) {
    const TimePoint now = *DateParsing::parse("2026-12-01T00:00:00Z");
    struct Case {
        const char* name;
        double liquidity;
        double liquidityScore;
    };
    const Case cases[] = {
        {"nothing", 0, 0}, {"a thousand dollars", 1000, 0},       {"ten to the 4.5", 31623, 0.5},
        {"a million", 1e6, 1}, {"beyond a million", 5e7, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Market market = twoWay(0.5, 0.5);
        market.liquidity = c.liquidity;
        EXPECT_NEAR(EdgeEngine::signals(market, 0, now).liquidityScore, c.liquidityScore, 1e-5);
    }

    Market market = twoWay(0.5, 0.5);
    market.liquidity = 20000;
    market.volume24h = 5000;
    market.bestBid = 0.43;
    market.bestAsk = 0.45;
    market.priceChange24h = -0.04;
    market.endDate = now + 36h;
    const auto signals = EdgeEngine::signals(market, -1200, now);
    ASSERT_TRUE(signals.spread);
    EXPECT_NEAR(*signals.spread, 0.02, 1e-12);
    EXPECT_EQ(signals.turnover, 0.25);
    EXPECT_EQ(signals.momentum, -0.04);
    EXPECT_EQ(signals.daysToResolution, 1.5);
    EXPECT_EQ(signals.whaleNetFlow, -1200);

    Market crossed = twoWay(0.5, 0.5);
    crossed.bestBid = 0.55;
    crossed.bestAsk = 0.50;
    crossed.endDate = now - 12h;
    const auto odd = EdgeEngine::signals(crossed, 0, now);
    EXPECT_FALSE(odd.spread) << "a bid above the ask gives no spread";
    EXPECT_EQ(odd.turnover, 0) << "no liquidity, no turnover";
    EXPECT_EQ(odd.momentum, 0);
    EXPECT_EQ(odd.daysToResolution, -0.5) << "negative once the end date has passed";
    EXPECT_FALSE(EdgeEngine::signals(twoWay(0.5, 0.5), 0, now).daysToResolution);
}

TEST(EdgeMoney, FeesExpectedValueKellyAndPrior) {
    EXPECT_DOUBLE_EQ(EdgeEngine::takerFee(0.42, 0.02), 0.42 * 0.02 * 0.58);
    struct FeeCase {
        const char* name;
        double price;
        double rate;
        double fee;
    };
    const FeeCase kalshi[] = {
        {"a whole number of cents stays put", 0.5, 0.07, 0.0175},
        {"rounded up to the next cent per hundred", 0.42, 0.07, 0.0171},
        {"no rate", 0.5, 0, 0},
        {"a negative rate", 0.5, -0.07, 0},
        {"price at the edge", 1, 0.07, 0},
    };
    for (const auto& c : kalshi) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EdgeEngine::kalshiTakerFee(c.price, c.rate), c.fee);
    }

    struct MoneyCase {
        const char* name;
        double price;
        double fair;
        double ev;
        double kelly;
    };
    const MoneyCase money[] = {
        {"underpriced", 0.5, 0.6, 0.6 / 0.5 - 1, 0.2},
        {"overpriced: Kelly never below 0", 0.6, 0.5, 0.5 / 0.6 - 1, 0},
        {"price 0 is out of range", 0, 0.5, 0, 0},
        {"price 1 is out of range", 1, 0.5, 0, 0},
    };
    for (const auto& c : money) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(EdgeEngine::expectedValuePerDollar(c.price, c.fair, 0), c.ev);
        EXPECT_NEAR(EdgeEngine::kellyFraction(c.price, c.fair), c.kelly, 1e-12);
    }
    EXPECT_DOUBLE_EQ(EdgeEngine::expectedValuePerDollar(0.5, 0.6, 0.01), 0.6 / 0.5 - 1 - 0.01);
    EXPECT_DOUBLE_EQ(EdgeEngine::edge(0.5, 0.6), 0.6 - 0.5);

    EXPECT_NEAR(EdgeEngine::calibratedPrior(0.3, 1), 0.3, 1e-12);
    EXPECT_NEAR(EdgeEngine::calibratedPrior(0.6, 2), 0.36 / (0.36 + 0.16), 1e-12);
    EXPECT_NEAR(EdgeEngine::calibratedPrior(0, 1), 0.001, 1e-12) << "held to 0.001...0.999";
}

TEST(EdgeMoney, SuggestedStakeIsCappedQuarterKellyInCents) {
    struct Case {
        const char* name;
        double bankroll;
        double price;
        double fair;
        double maxFraction;
        double stake;
    };
    const Case cases[] = {
        {"quarter of a 0.2 Kelly", 1000, 0.5, 0.6, 0.05, 50},
        {"quarter Kelly 0.1 capped at 5%", 1000, 0.5, 0.7, 0.05, 50},
        {"rounded to the cent", 333.33, 0.5, 0.55, 0.05, 8.33},
        {"half a cent rounds away from zero", 0.5, 0.5, 0.6, 0.01, 0.01},
        // 0.25 x 0.04938 = 0.012345 of 1000 is 12.345, computed as 12.344999999999995
        {"a decimal half cent computed a hair low still rounds up", 1000, 0.5, 0.52469, 0.05, 12.35},
        {"a hair short of half a cent by the inputs rounds down", 1000, 0.5, 0.5246899, 0.05, 12.34},
        {"no edge, no stake", 1000, 0.6, 0.5, 0.05, 0},
        {"price out of range, no stake", 1000, 1, 0.9, 0.05, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(EdgeEngine::suggestedStake(c.bankroll, c.price, c.fair, 0.25, c.maxFraction), c.stake);
    }
}

TEST(EdgePick, TimeFactorByDaysLeft) {
    struct Case {
        const char* name;
        std::optional<double> days;
        double factor;
    };
    const Case cases[] = {
        {"no end date", std::nullopt, 0.5}, {"0.03 days", 0.03, 0},  {"passed", -1, 0},
        {"0.04 days", 0.04, 1},             {"12 hours", 0.5, 1},    {"30 days inclusive", 30, 1},
        {"200 days", 200, 1 - 170.0 / 335}, {"three years", 1100, 0.2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(EdgeEngine::timeFactor(c.days), c.factor);
    }
}

TEST(EdgePick, ScoreVectors) {
    struct Case {
        const char* name;
        double liquidityScore;
        std::optional<double> spread;
        std::optional<double> bestAsk;
        double fairFirst;
        double score;
    };
    // Entry 0.5 for the first outcome either way: from the ask, or the price plus no entry cost.
    const Case cases[] = {
        {"deep market, ev 0.3, ten days, tight spread", 1, 0.01, 0.5, 0.65, 88},
        {"half liquidity, ev 0.1, no spread", 0.5, std::nullopt, std::nullopt, 0.55, 48},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Market market = twoWay(0.5, 0.5);
        market.bestAsk = c.bestAsk;
        EdgeEngine::Signals signals;
        signals.liquidityScore = c.liquidityScore;
        signals.spread = c.spread;
        signals.daysToResolution = 10;
        const auto pick = EdgeEngine::bestPick(market, {c.fairFirst, 1 - c.fairFirst}, signals, 0, 0);
        ASSERT_TRUE(pick);
        EXPECT_EQ(pick->outcomeIndex, 0);
        EXPECT_EQ(pick->outcomeName, "Yes");
        EXPECT_EQ(pick->score, c.score);
        EXPECT_EQ(pick->price, 0.5);
        EXPECT_EQ(pick->fair, c.fairFirst);
        EXPECT_EQ(pick->edge, c.fairFirst - 0.5);
        EXPECT_EQ(pick->evPerDollar, c.fairFirst / 0.5 - 1);
        EXPECT_DOUBLE_EQ(pick->kelly, (c.fairFirst - 0.5) / 0.5);
    }
}

TEST(EdgePick, EntryFeesAndSkippedOutcomes) {
    EdgeEngine::Signals signals;
    signals.daysToResolution = 5;

    Market kalshi = twoWay(0.48, 0.5);
    kalshi.venue = Venue::kalshi;
    kalshi.bestAsk = 0.5;
    auto pick = EdgeEngine::bestPick(kalshi, {0.6, 0.4}, signals, 0.07, 0.01);
    ASSERT_TRUE(pick);
    EXPECT_DOUBLE_EQ(pick->price, 0.5175) << "the ask plus Kalshi's rounded fee";

    Market polymarket = twoWay(0.48, 0.3);
    pick = EdgeEngine::bestPick(polymarket, {0.3, 0.7}, signals, 0.02, 0.01);
    ASSERT_TRUE(pick);
    EXPECT_EQ(pick->outcomeIndex, 1);
    EXPECT_DOUBLE_EQ(pick->price, 0.31 + 0.31 * 0.02 * 0.69) << "second outcome: price plus entry cost plus fee";

    struct Case {
        const char* name;
        Market market;
        std::vector<double> fair;
    };
    Market noOutcomes;
    Market cheap = twoWay(0.005, 0.995);
    Market overpriced = twoWay(0.5, 0.5);
    const Case none[] = {
        {"fewer fair values than outcomes", twoWay(0.3, 0.7), {0.9}},
        {"more fair values than outcomes", twoWay(0.3, 0.7), {0.9, 0.05, 0.05}},
        {"entries at or beyond the limits", cheap, {0.9, 0.999}},
        {"no outcome with positive expected value", overpriced, {0.5, 0.5}},
        {"no outcomes at all", noOutcomes, {}},
    };
    for (const auto& c : none) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(EdgeEngine::bestPick(c.market, c.fair, signals, 0, 0));
    }
}

TEST(EdgePick, EqualScoresKeepTheFirstAndFlowBreaksTheTie) {
    Market market = twoWay(0.4, 0.4);
    EdgeEngine::Signals signals;
    signals.spread = 0.02;
    auto pickWith = [&](double flow) {
        signals.whaleNetFlow = flow;
        return EdgeEngine::bestPick(market, {0.5, 0.5}, signals, 0, 0.01);
    };
    const auto even = pickWith(0);
    ASSERT_TRUE(even);
    EXPECT_EQ(even->outcomeIndex, 0) << "equal scores: the earlier outcome stays";
    const auto towardFirst = pickWith(25000);
    const auto towardOthers = pickWith(-25000);
    ASSERT_TRUE(towardFirst && towardOthers);
    EXPECT_EQ(towardFirst->outcomeIndex, 0);
    EXPECT_GT(towardFirst->score, even->score);
    EXPECT_EQ(towardOthers->outcomeIndex, 1);
    EXPECT_GT(towardOthers->score, even->score) << "flow away from the first outcome favours the others";
}

}  // namespace
}  // namespace ondrika
