#include <gtest/gtest.h>

#include "core/venues/kalshi_fees.h"
#include "core/venues/kalshi_records.h"

namespace ondrika {
namespace {

TEST(KalshiFees, FeeIsRoundedUpToTheCentOncePerOrder) {
    struct Case {
        const char* name;
        double price, contracts, rate;
        double fee;
    };
    const Case cases[] = {
        {"a whole cent with a floating-point excess stays on it", 0.5, 100, 0.07, 1.75},
        {"1.75 cents on one contract rounds up", 0.5, 1, 0.07, 0.02},
        {"14.7 cents", 0.3, 10, 0.07, 0.15},
        {"6.93 cents", 0.99, 100, 0.07, 0.07},
        {"a tiny order still pays a cent", 0.01, 1, 0.07, 0.01},
        {"fractional contracts", 0.5, 2.5, 0.07, 0.05},
        {"price 0", 0.0, 100, 0.07, 0},
        {"price 1", 1.0, 100, 0.07, 0},
        {"no contracts", 0.5, 0, 0.07, 0},
        {"negative contracts", 0.5, -10, 0.07, 0},
        {"rate 0", 0.5, 100, 0.0, 0},
        {"half rate", 0.5, 100, 0.035, 0.88},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(KalshiFees::fee(c.price, c.contracts, c.rate), c.fee);
    }
}

TEST(KalshiFees, CostPerContractSpreadsTheOrderFee) {
    struct Case {
        const char* name;
        double price, contracts;
        double cost;
    };
    const Case cases[] = {
        {"one contract", 0.5, 1, 0.52},
        {"a hundred contracts", 0.5, 100, 0.5175},
        {"no contracts is the bare price", 0.5, 0, 0.5},
        {"price 1 pays no fee", 1.0, 10, 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(KalshiFees::costPerContract(c.price, c.contracts, 0.07), c.cost);
    }
}

TEST(KalshiFees, AllInDependsOnTheVenue) {
    Market polymarket;
    polymarket.venue = Venue::polymarket;
    polymarket.takerFeeRate = 0.02;
    Market kalshi;
    kalshi.venue = Venue::kalshi;
    kalshi.takerFeeRate = 0.07;
    Market kalshiWithoutRate;
    kalshiWithoutRate.venue = Venue::kalshi;

    struct Case {
        const char* name;
        const Market& market;
        double price, contracts;
        std::optional<double> rate;
        double cost;
    };
    const Case cases[] = {
        {"other venue: unrounded, any size", polymarket, 0.5, 1, std::nullopt, 0.505},
        {"other venue: size plays no part", polymarket, 0.5, 1000, std::nullopt, 0.505},
        {"other venue: no contracts still pays", polymarket, 0.5, 0, std::nullopt, 0.505},
        {"other venue: given rate wins", polymarket, 0.5, 1, 0.04, 0.51},
        {"kalshi: market rate", kalshi, 0.5, 100, std::nullopt, 0.5175},
        {"kalshi: no rate anywhere", kalshiWithoutRate, 0.5, 100, std::nullopt, 0.5},
        {"kalshi: given rate wins", kalshiWithoutRate, 0.5, 1, 0.07, 0.52},
        {"kalshi: no contracts", kalshi, 0.4, 0, std::nullopt, 0.4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(KalshiFees::allIn(c.market, c.price, c.contracts, c.rate), c.cost);
    }
}

TEST(KalshiFees, SeriesRateScalesTheBaseRate) {
    struct Case {
        const char* name;
        std::optional<double> multiplier;
        double rate;
    };
    const Case cases[] = {
        {"no multiplier", std::nullopt, 0.07},
        {"half", 0.5, 0.035},
        {"zero", 0.0, 0},
        {"unbounded", 3.0, 0.21},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ((KalshiSeries{"KXFED", std::nullopt, "quadratic", c.multiplier}.takerFeeRate()), c.rate);
    }
}

}  // namespace
}  // namespace ondrika
