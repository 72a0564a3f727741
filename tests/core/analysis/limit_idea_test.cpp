#include "core/analysis/limit_idea.h"

#include <gtest/gtest.h>

#include "core/analysis/verdict.h"
#include "report_fixture.h"

namespace ondrika {
namespace {

Market quoted(double bid, double ask, Venue venue = Venue::polymarket, std::optional<double> rate = std::nullopt) {
    Market market = testing::twoWayMarket(bid, 1 - bid);
    market.venue = venue;
    market.bestBid = bid;
    market.bestAsk = ask;
    market.takerFeeRate = rate;
    return market;
}

TEST(LimitIdea, WhenAPatientOrderIsWorthIt) {
    struct Case {
        const char* name;
        Market market;
        std::int64_t side;
        std::optional<double> price;
        std::optional<double> cost;
    };
    Market noBid = quoted(0.4, 0.5);
    noBid.bestBid.reset();
    Market other = quoted(0.4, 0.5, Venue::other);
    Market threeWay = quoted(0.4, 0.5);
    threeWay.outcomes.push_back({"Draw", 0.1, std::nullopt});
    const double kalshiCost = 0.44 + (1 - 0.44) * 0.44 * (0.07 / 4);
    const Case cases[] = {
        {"0.45 - 0.43 is a spread of 0.02", quoted(0.43, 0.45), 0, 0.44, 0.44},
        {"0.57 - 0.55 falls a hair short of 0.02", quoted(0.55, 0.57), 0, std::nullopt, std::nullopt},
        {"a bid of 0.43 gives 0.44 whatever the ask", quoted(0.43, 0.60), 0, 0.44, 0.44},
        {"the second side bids at one minus the ask", quoted(0.43, 0.60), 1, 0.41, 0.41},
        {"any other side is the second", quoted(0.43, 0.60), 7, 0.41, 0.41},
        {"Kalshi charges a quarter of the taker rate as maker fee", quoted(0.43, 0.60, Venue::kalshi, 0.07), 0, 0.44,
         kalshiCost},
        {"never above 0.99", quoted(0.985, 0.999), 0, std::nullopt, std::nullopt},
        {"a bid above the ask", quoted(0.5, 0.4), 0, std::nullopt, std::nullopt},
        {"a missing quote", noBid, 0, std::nullopt, std::nullopt},
        {"an unknown venue", other, 0, std::nullopt, std::nullopt},
        {"three outcomes", threeWay, 0, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto idea = LimitIdea::make(c.market, c.side);
        ASSERT_EQ(idea.has_value(), c.price.has_value());
        if (!idea) continue;
        EXPECT_EQ(idea->side, c.side);
        EXPECT_DOUBLE_EQ(idea->price, *c.price);
        EXPECT_DOUBLE_EQ(idea->cost, *c.cost);
        EXPECT_DOUBLE_EQ(idea->saving, Verdict::cost(c.market, c.side == 0 ? 0 : 1) - *c.cost);
    }
}

TEST(LimitIdea, SavingUnderACentGivesNone) {
    // Ask 0.46 with a 2% taker fee against a limit at 0.45: the saving is 0.46 + fee - 0.45.
    Market market = quoted(0.44, 0.46, Venue::polymarket, 0.02);
    const auto idea = LimitIdea::make(market, 0);
    ASSERT_TRUE(idea);
    EXPECT_NEAR(idea->saving, 0.01 + 0.46 * 0.02 * 0.54, 1e-12);
    // The second side's cost is one minus the bid, 0.56; a limit at 0.55 saves only a cent.
    const auto second = LimitIdea::make(quoted(0.44, 0.46), 1);
    ASSERT_TRUE(second) << "a saving of a cent computed as 0.56 - 0.55 still counts";
    EXPECT_NEAR(second->saving, 0.01, 1e-9);
}

TEST(LimitIdea, JsonRoundTrip) {
    const LimitIdea idea{1, 0.41, 0.41, 0.16};
    EXPECT_EQ(limitIdeaFromJson(JsonDocument(toJson(idea))), idea);
    EXPECT_THROW(limitIdeaFromJson(JsonDocument(Json{{"side", 1}, {"price", 0.4}, {"cost", 0.4}})), DecodeError);
}

}  // namespace
}  // namespace ondrika
