/*
 * Pins the search for price mistakes, from the cost of a single share up to whole findings. The
 * buy cost comes first because the ladder and outcome-set findings add up such costs, one per leg.
 * A ladder pairs Yes on the easier level with No on the harder one, while an outcome set buys the
 * same side of every exclusive market. The small builders between the tests produce events that
 * already hold a mistake, and each test then changes one condition to see whether the finding
 * survives.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/discovery/opportunities.h"
#include "market_samples.h"

namespace ondrika {
namespace {

using testing::at;
using testing::polymarket;
using testing::withEvent;

// NaN compares false with every number, so a range check has to be written so that it fails for
// NaN too.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(BuyCost, quotesTheAskOrOneMinusTheBidWithTheVenueFee) {
    Market threeWay = polymarket("3", "Who wins?", 0.25);
    // This market has no bid or ask, so the expected 0.25 can only come from the first outcome's
    // price.
    threeWay.outcomes = {{"A", 0.25, std::nullopt}, {"B", 0.5, std::nullopt}, {"C", 0.25, std::nullopt}};
    Market kalshi = testing::yesNo(Venue::kalshi, "K-1", "Q", 0.5, 0.49, 0.50);
    // For 100 contracts at 0.50 the fee is 0.07 × 100 × 0.5 × 0.5 = $1.75, which spreads to 0.0175
    // a contract and gives 0.5175.
    kalshi.takerFeeRate = 0.07;
    Market kalshiHigh = kalshi;
    // One contract at 0.99 has a raw fee of 0.07 × 0.99 × 0.01, about 0.0007. The expected 1.0
    // needs that fee rounded up to a whole cent: 0.99 + 0.01.
    kalshiHigh.bestAsk = 0.99;
    Market feeOnPolymarket = polymarket("4", "Q", 0.4, 0.39, 0.4);
    // The rate applies to price × (1 − price): 0.1 × 0.4 × 0.6 = 0.024 on top of the 0.40 ask.
    feeOnPolymarket.takerFeeRate = 0.1;
    Market damagedRate = feeOnPolymarket;
    damagedRate.takerFeeRate = nan;
    Market noOutcomes = polymarket("5", "Q", 0.4, 0.39, 0.4);
    noOutcomes.outcomes.clear();
    Market nanPrice = polymarket("6", "Q", 0.4, 0.39, 0.4);
    // The damaged price sits on No while the case buys Yes, so one bad outcome price disqualifies
    // the whole market.
    nanPrice.outcomes[1].price = nan;
    Market pricedAboveOne = polymarket("7", "Q", 0.4, 0.39, 0.4);
    // The ask of 0.40 is still usable here, yet no cost may come out, because the outcome prices
    // are checked even when a quote is what gets paid.
    pricedAboveOne.outcomes[0].price = 1.2;

    struct Case {
        const char* name;
        Market market;
        std::int64_t side;
        double contracts;
        std::optional<double> expected;
    };
    // Zero means different things on the two sides. An ask of 0 counts as no offer, but a bid of 0
    // is a valid quote that prices No at 1 − 0 = 1.
    const Case cases[] = {
        {"yes at the ask", polymarket("1", "Q", 0.38, 0.37, 0.40), 0, 100, 0.40},
        {"no at one minus the bid", polymarket("1", "Q", 0.38, 0.50, 0.52), 1, 100, 0.50},
        {"two-way without an ask", polymarket("1", "Q", 0.38, 0.37, std::nullopt), 0, 100, std::nullopt},
        {"two-way without a bid", polymarket("1", "Q", 0.38, std::nullopt, 0.40), 1, 100, std::nullopt},
        {"three outcomes take the first price", threeWay, 0, 100, 0.25},
        {"three outcomes have no No side", threeWay, 1, 100, std::nullopt},
        {"ask of 0 is no quote", polymarket("1", "Q", 0.01, 0.0, 0.0), 0, 100, std::nullopt},
        {"bid of 0 leaves No at 1", polymarket("1", "Q", 0.01, 0.0, 0.01), 1, 100, std::nullopt},
        {"kalshi fee spread over 100", kalshi, 0, 100, 0.5175},
        {"kalshi fee on one contract, capped at 1", kalshiHigh, 0, 1, 1.0},
        {"fee rate elsewhere", feeOnPolymarket, 0, 100, 0.424},
        {"damaged fee rate", damagedRate, 0, 100, std::nullopt},
        {"no outcomes", noOutcomes, 0, 100, std::nullopt},
        {"price not a number", nanPrice, 0, 100, std::nullopt},
        {"price above 1", pricedAboveOne, 0, 100, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto cost = Opportunities::buyCost(c.market, c.side, c.contracts);
        // This must stop the test on a mismatch, since the next check dereferences the expected
        // value whenever a cost was returned.
        ASSERT_EQ(cost.has_value(), c.expected.has_value());
        if (cost) {
            EXPECT_NEAR(*cost, *c.expected, 1e-12);
        }
    }
}

// Two rungs of "Bitcoin price" on a venue without fee.
std::vector<Market> upLadder(double lowAsk, double highBid) {
    // Only the two arguments decide the pair's cost, which is lowAsk + (1 − highBid). The other
    // two quotes are set one cent away to complete each book. With 0.40 and 0.50 the pair costs
    // 0.90.
    return {withEvent(polymarket("100", "Will Bitcoin reach $100k by June 30?", lowAsk, lowAsk - 0.01, lowAsk),
                      "Bitcoin price", "↑ $100k"),
            withEvent(polymarket("120", "Will Bitcoin reach $120k by June 30?", highBid, highBid, highBid + 0.01),
                      "Bitcoin price", "↑ $120k")};
}

TEST(Ladders, theEasierYesAndTheHarderNoForLessThanADollar) {
    const auto found = Opportunities::ladders(upLadder(0.40, 0.50));
    ASSERT_EQ(found.size(), 1u);
    const Opportunity& mistake = found.front();
    EXPECT_EQ(mistake.kind, Opportunity::Kind::ladder);
    // The id lists the easier rung first, and the number after each slash is the side bought: 0
    // for Yes, 1 for No.
    EXPECT_EQ(mistake.id(), "ladder:polymarket:100/0,polymarket:120/1");
    EXPECT_EQ(mistake.title, "Bitcoin price: levels priced out of order");
    EXPECT_EQ(mistake.detail,
              "“↑ $100k” costs 40.0¢ and “No” on “↑ $120k” costs 50.0¢. One of the two always pays $1, and in "
              "between both do, so the pair pays at least $1 for 90.0¢.");
    EXPECT_NEAR(mistake.cost, 0.90, 1e-12);
    EXPECT_EQ(mistake.minPayout, 1);
    EXPECT_EQ(mistake.caution,
              "Check both resolve on the same source and deadline, and that there's enough size at these prices.");
}

TEST(Ladders, pairsAreMistakesOnlyBelowTheSlack) {
    struct Case {
        const char* name;
        double lowAsk;
        double highBid;
        bool mistake;
    };
    // The pair costs here are 0.40 + 0.60 = 1.00, 0.495 + 0.50 = 0.995, 0.4949 + 0.50 = 0.9949 and
    // 0.60 + 0.80 = 1.40. The limit is strict, so 0.995 itself is not reported.
    const Case cases[] = {
        {"a dollar exactly", 0.40, 0.40, false},
        {"0.995 is not below the slack", 0.495, 0.50, false},
        {"0.9949 is", 0.4949, 0.50, true},
        {"consistent prices", 0.60, 0.20, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Opportunities::ladders(upLadder(c.lowAsk, c.highBid)).size(), c.mistake ? 1u : 0u);
    }
}

TEST(Ladders, aDownLadderBuysYesOnTheHigherLevel) {
    const std::vector<Market> event = {
        polymarket("60", "Will Bitcoin dip to $60k by June 30?", 0.5, 0.50, 0.51),
        polymarket("80", "Will Bitcoin dip to $80k by June 30?", 0.4, 0.39, 0.40),
    };
    const auto found = Opportunities::ladders(event);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.front().id(), "ladder:polymarket:80/0,polymarket:60/1");
    // These markets have no event title, so the heading falls back to the question of the first
    // leg.
    EXPECT_EQ(found.front().title, "Will Bitcoin dip to $80k by June 30?: levels priced out of order");
}

TEST(Ladders, rungsMustEndWithinTwoDays) {
    struct Case {
        const char* name;
        std::optional<TimePoint> lowEnd;
        std::optional<TimePoint> highEnd;
        bool pairs;
    };
    // Two missing ends count as equal, but a missing end next to a known one cannot be compared,
    // so that pair is refused.
    const Case cases[] = {
        {"47 hours apart", at("2026-06-01T00:00:00Z"), at("2026-06-02T23:00:00Z"), true},
        {"49 hours apart", at("2026-06-01T00:00:00Z"), at("2026-06-03T01:00:00Z"), false},
        {"neither has an end", std::nullopt, std::nullopt, true},
        {"only one has an end", at("2026-06-01T00:00:00Z"), std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The prices make a 0.90 pair in each case, so the end dates alone decide the outcome.
        auto event = upLadder(0.40, 0.50);
        event[0].endDate = c.lowEnd;
        event[1].endDate = c.highEnd;
        EXPECT_EQ(Opportunities::ladders(event).size(), c.pairs ? 1u : 0u);
    }
}

TEST(Ladders, everyOutOfOrderPairCountsAndBadRungsArePassedOver) {
    auto event = upLadder(0.40, 0.50);
    // With 100 this rung makes 0.40 + 0.50 = 0.90, a second mistake. With 120 it makes 0.51 + 0.50
    // = 1.01, which is none.
    event.push_back(polymarket("140", "Will Bitcoin reach $140k by June 30?", 0.5, 0.50, 0.51));
    Market broken = polymarket("160", "Will Bitcoin reach $160k by June 30?", 0.5, nan, 0.53);
    event.push_back(broken);
    Market threeWay = polymarket("180", "Will Bitcoin reach $180k by June 30?", 0.5, 0.6, 0.61);
    // Without the third outcome this rung would pair with 100 for 0.40 + 0.40 = 0.80. Yes and No
    // no longer cover every result, so it must be left out.
    threeWay.outcomes.push_back({"Maybe", 0.1, std::nullopt});
    event.push_back(threeWay);
    std::vector<std::string> ids;
    for (const auto& mistake : Opportunities::ladders(event)) ids.push_back(mistake.id());
    const std::vector<std::string> expected = {"ladder:polymarket:100/0,polymarket:120/1",
                                               "ladder:polymarket:100/0,polymarket:140/1"};
    // Comparing the whole list pins the order of the findings as well as their number.
    EXPECT_EQ(ids, expected);
}

TEST(Ladders, aLadderOfDatesIsNoLadderOfLevels) {
    // Reaching $150k only on June 30 makes both legs lose: no dollar is sure.
    const std::vector<Market> event = {
        polymarket("29", "Will Bitcoin reach $150k by June 29?", 0.15, 0.14, 0.15),
        polymarket("30", "Will Bitcoin reach $150k by June 30?", 0.20, 0.19, 0.20),
    };
    // If the days were read as levels, Yes on June 29 at 0.15 and No on June 30 at 1 − 0.19 = 0.81
    // would look like a bargain at 0.96.
    EXPECT_TRUE(Opportunities::ladders(event).empty());
    // The full scan must not bring the pair back by another route.
    EXPECT_TRUE(Opportunities::scan({{event, 0}}, {}).empty());
}

// One exclusive event of three markets with the given asks and bids.
std::vector<Market> outcomes(double ask, double bid, std::optional<bool> exhaustive = true) {
    std::vector<Market> markets;
    for (const char* name : {"Alice", "Bram", "Chen"}) {
        Market market = withEvent(polymarket(name, std::string("Will ") + name + " win?", ask, bid, ask), "Election",
                                  std::string(name));
        market.exclusive = true;
        // An empty value means it is not known whether the outcomes cover every result, which
        // rules out the Yes side but not the No side.
        market.exhaustive = exhaustive;
        markets.push_back(market);
    }
    return markets;
}

TEST(OutcomeSet, yesSideOfAnExhaustiveEventBelowADollar) {
    const auto mistake = Opportunities::outcomeSet(outcomes(0.30, 0.29));
    ASSERT_TRUE(mistake.has_value());
    EXPECT_EQ(mistake->title, "Election: outcomes add up to 90¢");
    EXPECT_EQ(mistake->detail,
              "Exactly one of these 3 outcomes will happen, so one Yes share of each pays $1. Buying all of them costs "
              "90.0¢ with fees.");
    EXPECT_EQ(mistake->id(), "outcomeSet:polymarket:Alice/0,polymarket:Bram/0,polymarket:Chen/0");
    EXPECT_NEAR(mistake->cost, 0.90, 1e-12);
    EXPECT_EQ(mistake->minPayout, 1);
    EXPECT_EQ(mistake->caution, "Every leg must fill: buy all of them or none. Check the depth on the cheapest ones.");
}

// Yes on all three would cost 1.20, but No costs 3 × 0.60 = 1.80. At most one of the No shares
// loses, so the payout is at least 3 − 1 = 2.
TEST(OutcomeSet, noSidePaysAllButOne) {
    const auto mistake = Opportunities::outcomeSet(outcomes(0.40, 0.40));
    ASSERT_TRUE(mistake.has_value());
    EXPECT_EQ(mistake->title, "Election: the No side adds up to less than it pays");
    EXPECT_EQ(mistake->detail,
              "At most one of these 3 outcomes can win, so a No share of each pays at least $2. Buying all of them "
              "costs $1.80 with fees.");
    EXPECT_EQ(mistake->id(), "outcomeSet:polymarket:Alice/1,polymarket:Bram/1,polymarket:Chen/1");
    EXPECT_NEAR(mistake->cost, 1.80, 1e-12);
    EXPECT_EQ(mistake->minPayout, 2);
    EXPECT_EQ(mistake->caution, "Every leg must fill: buy all of them or none.");
}

TEST(OutcomeSet, setsThatAreNotSureToPayYieldNothing) {
    auto twoMarkets = outcomes(0.30, 0.29);
    // The remaining two asks add up to only 0.60, so it is the size of the set that rejects it,
    // not the price.
    twoMarkets.pop_back();
    auto oneNotExclusive = outcomes(0.30, 0.29);
    // One market without the flag voids the whole set. Buying just the other two would not be the
    // same bet.
    oneNotExclusive[1].exclusive = std::nullopt;
    auto oneDamaged = outcomes(0.30, 0.29);
    // The quotes of this market stay intact, so the damaged outcome price alone has to reject the
    // set.
    oneDamaged[2].outcomes[0].price = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        std::vector<Market> markets;
        std::size_t dropped;
    };
    const Case cases[] = {
        {"two markets", twoMarkets, 0},
        {"an exclusive flag missing", oneNotExclusive, 0},
        // Without the exhaustive flag only the No side is tried, and at 71¢ a leg it costs too much.
        {"not known to be exhaustive", outcomes(0.30, 0.29, std::nullopt), 0},
        {"exhaustive, but the lookup dropped an open market", outcomes(0.30, 0.29), 1},
        {"a market with a damaged price", oneDamaged, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Opportunities::outcomeSet(c.markets, c.dropped).has_value());
    }
}

TEST(OutcomeSet, aDroppedMarketStillLeavesTheNoSide) {
    // Of a subset of exclusive outcomes at most one still wins, so the No side holds whatever was dropped.
    const auto mistake = Opportunities::outcomeSet(outcomes(0.40, 0.40), 2);
    ASSERT_TRUE(mistake.has_value());
    // The payout is counted from the three legs bought, 3 − 1 = 2, and not from the number of
    // markets dropped.
    EXPECT_EQ(mistake->minPayout, 2);
}

}  // namespace
}  // namespace ondrika
