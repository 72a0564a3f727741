#include "core/util/figures.h"

#include <gtest/gtest.h>

#include <limits>

namespace ondrika {
namespace {

TEST(Figures, GroupsTheWholePartAndRoundsAsCDoes) {
    struct Case {
        const char* name;
        double value;
        int decimals;
        const char* text;
    };
    const double infinity = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {"under a thousand", 999.5, 2, "999.50"},
        {"a thousand", 1000, 2, "1,000.00"},
        {"rounding carries into a new group", 999.996, 2, "1,000.00"},
        {"a half cent below its double rounds down, as C does", 7.005, 2, "7.00"},
        {"millions, whole", 1234567, 0, "1,234,567"},
        {"a negative figure keeps its sign in front", -1234.5, 1, "-1,234.5"},
        {"zero", 0, 0, "0"},
        {"beyond the 64-bit integers", 1e20, 0, "100,000,000,000,000,000,000"},
        {"infinity", infinity, 2, "inf"},
        {"minus infinity", -infinity, 2, "-inf"},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), 2, "nan"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Figures::grouped(c.value, c.decimals), c.text);
    }
}

}  // namespace
}  // namespace ondrika
