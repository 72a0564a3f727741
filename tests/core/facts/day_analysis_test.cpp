#include <algorithm>

#include <gtest/gtest.h>

#include "core/facts/market_facts.h"
#include "support/time_at.h"

namespace ondrika {
namespace {

const TimePoint kNow = testing::at("2026-03-01T12:00:00Z");

TimePoint hoursBefore(double hours) {
    return kNow - std::chrono::duration_cast<TimePoint::duration>(std::chrono::duration<double>(hours * 3600));
}

struct Point {
    double hoursBefore;
    double p;
};

std::vector<PricePoint> history(const std::vector<Point>& points) {
    std::vector<PricePoint> result;
    for (const auto& point : points) result.push_back({hoursBefore(point.hoursBefore), point.p});
    return result;
}

struct Burst {
    double from, to, startHours, endHours;
};

struct Case {
    const char* name;
    std::vector<Point> points;
    double priceNow;
    bool written;  // high, low and day start
    double high = 0, low = 0, dayStartHours = 0;
    std::optional<Burst> burst = std::nullopt;
};

TEST(DayAnalysis, Table) {
    constexpr double second = 1.0 / 3600;
    const Case cases[] = {
        {"only the current price", {}, 0.5, false},
        {"two points and the current price", {{2, 0.40}, {1, 0.50}}, 0.47, true, 0.50, 0.40, 2,
         Burst{0.40, 0.50, 2, 1}},
        {"no current price: the latest history price is the last", {{3, 0.40}, {2, 0.50}, {1, 0.47}}, 0, true, 0.50,
         0.40, 3, Burst{0.40, 0.50, 3, 2}},
        {"window ends are inside, a second beyond is not",
         {{24, 0.30}, {0, 0.35}, {24 + second, 0.90}, {-second, 0.10}}, 0.36, true, 0.36, 0.30, 24,
         Burst{0.35, 0.36, 0, 0}},
        {"a history point at now stays before the current price", {{1, 0.50}, {0, 0.60}}, 0.55, true, 0.60, 0.50, 1,
         Burst{0.50, 0.55, 1, 0}},
        {"flat prices: no burst", {{2, 0.5}, {1, 0.5}}, 0.5, true, 0.5, 0.5, 2},
        {"a rise that was not held loses to the held fall", {{2, 0.40}, {1, 0.50}}, 0.42, true, 0.50, 0.40, 2,
         Burst{0.50, 0.42, 1, 0}},
        {"the current price seven hours on pairs with nothing", {{8, 0.40}, {7, 0.50}}, 0.45, true, 0.50, 0.40, 8,
         Burst{0.40, 0.50, 8, 7}},
        {"points seven hours apart never pair", {{14, 0.30}, {7, 0.40}}, 0.60, true, 0.60, 0.30, 14},
        {"equal moves the same way: the later start wins", {{4, 0.40}, {3, 0.50}, {2, 0.40}, {1, 0.50}}, 0, true,
         0.50, 0.40, 4, Burst{0.40, 0.50, 2, 1}},
        {"equal moves opposite ways: the first met stays", {{20, 0.50}, {19, 0.40}, {18, 0.50}, {10, 0.45}}, 0, true,
         0.50, 0.40, 20, Burst{0.50, 0.40, 20, 19}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MarketFacts facts;
        facts.move24h = 0.07;  // never touched by the day analysis
        facts.applyDay(history(c.points), c.priceNow, kNow);
        EXPECT_EQ(facts.move24h, 0.07);
        if (!c.written) {
            MarketFacts untouched;
            untouched.move24h = 0.07;
            EXPECT_EQ(facts, untouched);
            continue;
        }
        EXPECT_EQ(facts.high24h, c.high);
        EXPECT_EQ(facts.low24h, c.low);
        EXPECT_EQ(facts.dayStart, hoursBefore(c.dayStartHours));
        if (!c.burst) {
            EXPECT_FALSE(facts.burstFrom || facts.burstTo || facts.burstStart || facts.burstEnd);
            continue;
        }
        EXPECT_EQ(facts.burstFrom, c.burst->from);
        EXPECT_EQ(facts.burstTo, c.burst->to);
        EXPECT_EQ(facts.burstStart, hoursBefore(c.burst->startHours));
        EXPECT_EQ(facts.burstEnd, hoursBefore(c.burst->endHours));
    }
}

TEST(DayAnalysis, InputOrderDoesNotMatter) {
    const auto points = history({{5, 0.30}, {4, 0.45}, {3, 0.41}, {2, 0.52}, {1, 0.49}});
    auto reversed = points;
    std::reverse(reversed.begin(), reversed.end());
    MarketFacts inOrder, backwards;
    inOrder.applyDay(points, 0.5, kNow);
    backwards.applyDay(reversed, 0.5, kNow);
    EXPECT_TRUE(inOrder.burstFrom);
    EXPECT_EQ(inOrder, backwards);
}

TEST(DayAnalysis, ACallWithTooFewPointsKeepsTheEarlierDay) {
    MarketFacts facts;
    facts.applyDay(history({{2, 0.40}, {1, 0.50}}), 0.47, kNow);
    const MarketFacts before = facts;
    facts.applyDay({}, 0.5, kNow);
    EXPECT_EQ(facts, before);
}

}  // namespace
}  // namespace ondrika
