/*
 * Checks the three parts of an estimate for questions about a price: which kind of movement the
 * question asks about, how volatile a series of closes is, and how likely that movement is. The
 * kind and the volatility are inputs to the chance, but each part is tested alone with fixed
 * values. Input that allows no answer must give an empty optional, not a zero or a NaN. Numeric
 * results are compared within 1e-12.
 */
#include "core/facts/vol_estimate.h"

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

namespace ondrika {
namespace {

using Kind = VolEstimate::Kind;

TEST(VolEstimateKind, TheFirstMovementWordDecidesAndRangesAskNothing) {
    struct Case {
        const char* question;
        std::optional<Kind> expected;
    };
    // A word for reaching a price outranks the side named after it: "hit above" is touch, not
    // above. Ranges and questions that name both directions give nothing, as does a bare "trade
    // at".
    const Case cases[] = {
        {"Will Solana dip below $100?", Kind::touch},
        {"Will Bitcoin hit above $100k?", Kind::touch},
        {"Will XRP reach $3 by June 30?", Kind::touch},
        {"WILL ETH CLIMB TO $5,000?", Kind::touch},
        {"Will ETH be above $4,000 on Friday?", Kind::above},
        {"Bitcoin at least $90k at year end?", Kind::above},
        {"Will XRP close under $2?", Kind::below},
        {"Dogecoin lower than 10 cents on Monday?", Kind::below},
        {"Will BTC be between $90k and $95k?", std::nullopt},
        {"Bitcoin up or down?", std::nullopt},
        {"Will Bitcoin go up then down?", std::nullopt},
        {"Will Bitcoin trade at $100k?", std::nullopt},
        {"Is the overhang gone?", std::nullopt},  // "over" only as a whole word
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.question);
        EXPECT_EQ(VolEstimate::kind(c.question), c.expected);
    }
}

TEST(VolEstimateKind, RawValuesAreExactWords) {
    for (const Kind kind : {Kind::touch, Kind::above, Kind::below}) {
        EXPECT_EQ(VolEstimate::kindFromRaw(VolEstimate::rawValue(kind)), kind);
    }
    // Raw values are matched exactly, unlike the words of a question, where case does not matter.
    EXPECT_EQ(VolEstimate::kindFromRaw("Touch"), std::nullopt);
    EXPECT_EQ(VolEstimate::kindFromRaw("close"), std::nullopt);
}

// Closes that move up by a factor e^a and back again: returns alternate +a and -a, so with an
// even number of returns the mean is 0 and the sample variance n a² / (n - 1).
std::vector<double> zigzag(std::size_t closes, double a = 0.01) {
    std::vector<double> result;
    // Even positions hold 100 and odd ones 100 * e^a, about 101.005 for a = 0.01.
    for (std::size_t i = 0; i < closes; ++i) result.push_back(100 * std::exp(i % 2 ? a : 0));
    return result;
}

TEST(VolEstimateVolatility, NeedsTwentyFourReturnsAndSkipsBrokenCloses) {
    const double expected25 = 0.01 * std::sqrt(24.0 / 23.0) * 93.59487165438073;  // 0.956078948895822
    std::vector<double> withZero = zigzag(27);
    // The gap must not be bridged. Joining closes 12 and 14, both 100, would add a return of 0: 25
    // returns with a variance of 24 a² / 24, so a deviation of 0.01 instead of the expected 0.01 *
    // sqrt(24 / 23), about 0.010215.
    withZero[13] = 0;  // loses the returns on both sides: 24 remain, 12 up and 12 down
    std::vector<double> withNegative = zigzag(27);
    withNegative[13] = -5;
    std::vector<double> withNaN = zigzag(27);
    // NaN compares false with every number, so a test for closes of 0 or less would let it
    // through.
    withNaN[13] = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> zeroTooMany = zigzag(25);
    zeroTooMany[12] = 0;  // only 22 returns left

    struct Case {
        const char* name;
        std::vector<double> closes;
        std::optional<double> expected;
    };
    // A flat series has a volatility of 0, which is a result and differs from having too few
    // returns; chance then refuses that 0.
    const Case cases[] = {
        {"no closes", {}, std::nullopt},
        {"24 closes give 23 returns", zigzag(24), std::nullopt},
        {"25 closes give 24 returns", zigzag(25), expected25},
        {"a zero close in the middle", withZero, expected25},
        {"a negative close in the middle", withNegative, expected25},
        {"a missing close in the middle", withNaN, expected25},
        {"a zero close leaving too few returns", zeroTooMany, std::nullopt},
        {"a flat price", std::vector<double>(30, 64000), 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto vol = VolEstimate::volatility(c.closes);
        // Both must be present or both absent before either is dereferenced.
        ASSERT_EQ(vol.has_value(), c.expected.has_value());
        if (vol) {
            EXPECT_NEAR(*vol, *c.expected, 1e-12);
        }
    }
}

TEST(VolEstimateChance, ZeroDriftLognormalChances) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        Kind kind;
        double spot, line, vol, years;
        std::optional<double> expected;  // worked out apart from the code, with erfc
    };
    // With s = vol * sqrt(years), touch is 2Φ(-|ln(line / spot)| / s): for 100 to 120, ln 1.2 =
    // 0.1823 and s = 0.5 give 2Φ(-0.3646), about 0.7154, the same in both directions. Above is
    // Φ((ln(spot / line) - s² / 2) / s), for three months Φ(-0.8543), about 0.1965, and below is
    // the rest up to 1. Time, volatility, price and line must all be positive.
    const Case cases[] = {
        {"touching the line it stands on", Kind::touch, 100, 100, 0.5, 1, 1.0},
        {"ending above the line it stands on: Φ(-s/2)", Kind::above, 100, 100, 0.5, 1, 0.4012936743170763},
        {"ending below the line it stands on", Kind::below, 100, 100, 0.5, 1, 0.5987063256829237},
        {"touching 20% higher within a year", Kind::touch, 100, 120, 0.5, 1, 0.715377827526321},
        {"touching 20% lower is as likely in log terms", Kind::touch, 120, 100, 0.5, 1, 0.715377827526321},
        {"above 20% higher in three months", Kind::above, 100, 120, 0.5, 0.25, 0.1964732082576144},
        {"below 20% higher in three months", Kind::below, 100, 120, 0.5, 0.25, 0.8035267917423856},
        {"no time left", Kind::above, 100, 120, 0.5, 0, std::nullopt},
        {"time already past", Kind::touch, 100, 120, 0.5, -1, std::nullopt},
        {"no volatility", Kind::touch, 100, 120, 0, 1, std::nullopt},
        {"no price", Kind::below, 0, 120, 0.5, 1, std::nullopt},
        {"no line", Kind::below, 100, 0, 0.5, 1, std::nullopt},
        {"a volatility that is not a number", Kind::above, 100, 120, nan, 1, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto chance = VolEstimate::chance(c.kind, c.spot, c.line, c.vol, c.years);
        ASSERT_EQ(chance.has_value(), c.expected.has_value());
        if (chance) {
            EXPECT_NEAR(*chance, *c.expected, 1e-12);
        }
    }
}

}  // namespace
}  // namespace ondrika
