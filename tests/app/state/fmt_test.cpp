/*
 * Checks, as exact strings, the text Fmt makes of dollars, plain figures, counts and compact
 * amounts. Most tests run a table of values through one function, with the case's name in the
 * trace, and the values sit where the form changes: at a thousand, at a million, at ties and at
 * losses that round to zero. Separators and sign characters belong to the expected result, and
 * they differ by function: Fmt::usd puts a hyphen before the symbol, Fmt::compactUSD puts it after
 * the dollar, and Fmt::number writes U+2212.
 */
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "app/state/fmt.h"

namespace ondrika {
namespace {

TEST(Fmt, usdShowsCentsBelowAThousandAndWholeDollarsFromThereRoundingHalfToEven) {
    struct Case {
        const char* name;
        double amount;
        const char* text;
    };
    // The ties use amounts that a double holds exactly. 0.125 lies midway between 0.12 and 0.13
    // and goes to the even 0.12, while 0.375 goes up to 0.38. An amount like 0.145 has no exact
    // double, so it would not test the tie rule.
    const Case cases[] = {
        {"two digits below a thousand", 12.5, "$12.50"},
        {"rounds down below the half cent", 999.994, "$999.99"},
        {"whole dollars from a thousand, grouped", 1234.6, "$1,235"},
        {"a loss from a thousand", -1500, "-$1,500"},
        {"a small loss keeps its cents", -999.99, "-$999.99"},
        {"nothing", 0, "$0.00"},
        {"an exact half cent goes to the even cent", 0.125, "$0.12"},
        {"an exact half cent goes up to the even cent", 0.375, "$0.38"},
        {"an exact half dollar at a thousand goes to the even dollar", 1000.5, "$1,000"},
        {"and up when the even dollar is above", 1001.5, "$1,002"},
        {"a thousand exactly has no cents", 1000, "$1,000"},
        {"millions are grouped", 1234567.89, "$1,234,568"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Fmt::usd(c.amount, "en_US"), c.text);
    }
}

TEST(Fmt, usdFollowsTheLocaleItIsGiven) {
    // German groups with a full stop, writes a decimal comma and puts the symbol after a
    // no-break space.
    EXPECT_EQ(Fmt::usd(1234.6, "de_DE"), "1.235\u00a0$");
    EXPECT_EQ(Fmt::usd(12.5, "de_DE"), "12,50\u00a0$");
    EXPECT_EQ(Fmt::usd(12.5, "en_US"), "$12.50");
}

TEST(Fmt, theCAndPosixLocalesWriteMoneyAsEnUsDoes) {
    // Desktops and containers often start in C or POSIX, whose own pattern is "$ 1000".
    for (const char* locale : {"C", "C.UTF-8", "POSIX", "c", "en_US_POSIX", ""}) {
        SCOPED_TRACE(locale);
        EXPECT_EQ(Fmt::usd(1000, locale), "$1,000");
        EXPECT_EQ(Fmt::usd(64013.2, locale), "$64,013");
        EXPECT_EQ(Fmt::usd(0, locale), "$0.00");
        EXPECT_EQ(Fmt::displayLocale(locale), "en_US");
    }
    EXPECT_EQ(Fmt::displayLocale("de_DE"), "de_DE");
}

TEST(Fmt, figuresAreGroupedAndSignedWithTheMinusSign) {
    struct Case {
        const char* name;
        double value;
        int digits;
        const char* text;
    };
    // The double nearest to 7.255 lies just below it, so two digits give 7.25; rounding the
    // decimal text half to even would give 7.26. The sign is settled after rounding, so -0.004
    // loses it.
    const Case cases[] = {
        {"shares", 1234.5, 2, "1,234.50"},
        {"a count", 61234, 0, "61,234"},
        {"below a thousand", 16.949, 2, "16.95"},
        {"rounded as C rounds the double", 7.255, 2, "7.25"},
        {"a loss", -29, 0, "\u221229"},
        {"a loss that rounds to nothing has no sign", -0.004, 2, "0.00"},
        {"millions", 1234567, 0, "1,234,567"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Fmt::number(c.value, c.digits), c.text);
        EXPECT_EQ(Fmt::number(c.value, c.digits, "C"), c.text);
    }
}

TEST(Fmt, aSignedFigureAlwaysShowsItsSign) {
    EXPECT_EQ(Fmt::signedNumber(29, 0), "+29");
    EXPECT_EQ(Fmt::signedNumber(-29.2, 0), "\u221229");
    // -0.2 rounds to zero, which counts as not negative and so takes the plus.
    EXPECT_EQ(Fmt::signedNumber(-0.2, 0), "+0");
    EXPECT_EQ(Fmt::signedNumber(1234.5, 1), "+1,234.5");
}

TEST(Fmt, aCountTakesTheNounThatAgreesWithIt) {
    struct Case {
        long long count;
        const char* text;
    };
    const Case cases[] = {{0, "0 points"}, {1, "1 point"}, {2, "2 points"}, {18370, "18,370 points"}};
    for (const auto& c : cases) EXPECT_EQ(Fmt::counted(c.count, "point", "points"), c.text);
    EXPECT_EQ(Fmt::plural(1, "leg", "legs"), "leg");
    EXPECT_EQ(Fmt::plural(1.5, "pt", "pts"), "pts");
    // The noun follows the magnitude: -1 is singular like 1, and 1.5 is plural.
    EXPECT_EQ(Fmt::plural(-1, "pt", "pts"), "pt");
}

TEST(Fmt, compactUsdPicksItsFormByTheMagnitudeBeforeRounding) {
    struct Case {
        const char* name;
        double amount;
        const char* text;
    };
    // The unit is chosen from the unrounded amount. 999.6 is below 1000, so it gets no K and then
    // rounds to $1000; 999,999 is below a million, so it is divided by 1000 and 999.999 rounds to
    // $1000K.
    const Case cases[] = {
        {"below a thousand", 950, "$950"},
        {"just under a thousand shows the rounded edge", 999.6, "$1000"},
        {"thousands", 1500.4, "$2K"},
        {"just under a million shows the rounded edge", 999'999, "$1000K"},
        {"millions with one digit", 1'260'000, "$1.3M"},
        {"the sign stays with the number", -2400, "$-2K"},
        {"a loss in millions", -3'450'000, "$-3.5M"},
        {"nothing", 0, "$0"},
        {"an exact half rounds as C does, to even", 2500, "$2K"},
        {"and up when even is above", 3500, "$4K"},
        {"a small loss keeps its sign even at zero", -0.4, "$-0"},
        {"a thousand exactly", 1000, "$1K"},
        {"a million exactly", 1'000'000, "$1.0M"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Fmt::compactUSD(c.amount), c.text);
    }
}

TEST(Fmt, anAmountThatIsNotANumberFallsToThePlainForm) {
    const std::string text = Fmt::compactUSD(std::numeric_limits<double>::quiet_NaN());
    // Comparisons with NaN are false, so it reaches neither the K nor the M form. Only the dollar
    // and the missing unit are checked, because C libraries spell NaN differently.
    EXPECT_EQ(text.rfind("$", 0), 0u);
    EXPECT_EQ(text.find_first_of("KM"), std::string::npos);
    EXPECT_FALSE(Fmt::usd(std::numeric_limits<double>::quiet_NaN(), "en_US").empty());
}

}  // namespace
}  // namespace ondrika
