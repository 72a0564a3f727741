#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "app/design/motion_rules.h"

namespace ondrika {
namespace {

TEST(Motion, revealWaitsIndexTimesStepUpToTenSteps) {
    struct Case {
        const char* name;
        int index;
        double step;
        double delay;
    };
    const Case cases[] = {
        {"index 12 waits as long as index 10", 12, 0.05, 0.5},
        {"index 10", 10, 0.05, 0.5},
        {"index 0 starts at once", 0, 0.05, 0.0},
        {"index 3", 3, 0.1, 0.3},
        {"a negative index starts at once", -2, 0.05, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(Reveal::delay(c.index, c.step), c.delay);
    }
}

TEST(Motion, elapsedShowsWholeMinutesAndTwoDigitSeconds) {
    const double since = 760'000'000;
    struct Case {
        const char* name;
        double after;
        const char* text;
    };
    const Case cases[] = {
        {"75 seconds", 75, "1:15"},
        {"an hour is sixty minutes", 3600, "60:00"},
        {"9.9 seconds are cut to 9", 9.9, "0:09"},
        {"at the start", 0, "0:00"},
        {"a start in the future", -30, "0:00"},
        {"just short of a minute", 59.999, "0:59"},
        {"a day", 86'400 + 61, "1441:01"},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), "0:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Elapsed::text(since, since + c.after), c.text);
    }
    EXPECT_EQ(Elapsed::text(-1e300, 1e300), "150000000000000:00") << "an absurd span saturates instead of overflowing";
}

TEST(Motion, shimmerBandIsFortyFivePercentOfTheTextButAtLeastSixty) {
    EXPECT_DOUBLE_EQ(TextShimmer::bandWidth(40), 60);
    EXPECT_DOUBLE_EQ(TextShimmer::bandWidth(300), 135);
    EXPECT_DOUBLE_EQ(TextShimmer::bandWidth(0), 60);
}

TEST(Motion, shimmerBandCrossesTheTextLeftToRightEveryTwoSeconds) {
    const double width = 300;  // band 135
    EXPECT_DOUBLE_EQ(TextShimmer::bandOffset(760'000'000, width), -135) << "starts just left of the text";
    EXPECT_DOUBLE_EQ(TextShimmer::bandOffset(760'000'001, width), 0.5 * 435 - 135);
    EXPECT_NEAR(TextShimmer::bandOffset(760'000'001.9999, width), 300, 0.05) << "ends just past the right edge";
    EXPECT_DOUBLE_EQ(TextShimmer::bandOffset(760'000'002, width), -135);
}

TEST(Motion, sweepBandStartsOffTheWindowsLeftEdgeAtEveryMultipleOfItsPeriod) {
    const double period = 1.7;
    for (const double multiple : {0.0, 1.0, 2.0, 3.0, 10.0, 1000.0, 447'058'823.0}) {
        SCOPED_TRACE(multiple);
        EXPECT_NEAR(SweepBand::offset(multiple * period, period, 0), -380, 1e-6);
        EXPECT_NEAR(SweepBand::offset(multiple * period, period, 250), -630, 1e-6) << "measured from its own space";
    }
}

TEST(Motion, sweepBandEasesAcrossTheWholeWindow) {
    const double period = 1.7;
    const double start = 1000 * period;
    EXPECT_NEAR(SweepBand::offset(start + period / 2, period, 0), 0.5 * 2080 - 380, 1e-6);
    // p = 0.25: e = 0.0625 x 2.5
    EXPECT_NEAR(SweepBand::offset(start + period / 4, period, 0), 0.15625 * 2080 - 380, 1e-6);
    EXPECT_NEAR(SweepBand::offset(start + period * 0.9999, period, 0), 1700, 0.01) << "ends 1700 right of the left edge";
    double previous = -1e9;
    for (int i = 0; i < 100; ++i) {
        const double offset = SweepBand::offset(start + period * i / 100, period, 0);
        EXPECT_GT(offset, previous) << "moves one way only, at step " << i;
        previous = offset;
    }
}

TEST(Motion, neighbouringSweepBandsShareOneWindowPosition) {
    for (const double t : {0.3, 760'000'000.5, 760'000'001.25}) {
        SCOPED_TRACE(t);
        EXPECT_NEAR(SweepBand::offset(t, 1.7, 40) + 40, SweepBand::offset(t, 1.7, 300) + 300, 1e-9);
    }
}

TEST(Motion, pulseDotOfSizeEightFillsASquareOf22Point4AndItsRingGrowsTo21Point6) {
    EXPECT_DOUBLE_EQ(PulseDot::frameSide(8), 22.4);
    EXPECT_DOUBLE_EQ(PulseDot::ringDiameter(8, 0), 8);
    EXPECT_NEAR(PulseDot::ringDiameter(8, 0.999999), 21.6, 1e-4);
    EXPECT_DOUBLE_EQ(PulseDot::ringOpacity(0, false), 0.5);
    EXPECT_NEAR(PulseDot::ringOpacity(0.999999, false), 0, 1e-6);
    const double t = 760'000'000;  // a multiple of 1.6
    EXPECT_DOUBLE_EQ(PulseDot::phase(t, false), 0);
    EXPECT_NEAR(PulseDot::phase(t + 0.8, false), 0.5, 1e-6);
    EXPECT_NEAR(PulseDot::phase(t + 1.6, false), 0, 1e-6) << "one pulse every 1.6 s";
}

TEST(Motion, reduceMotionStillsThePulseWithoutARing) {
    EXPECT_EQ(PulseDot::phase(760'000'000.8, true), 0);
    EXPECT_EQ(PulseDot::ringOpacity(0, true), 0);
}

TEST(Motion, reduceMotionHoldsThinkingDotsAt74PercentRaised2Point1) {
    for (int dot = 0; dot < 3; ++dot) {
        const double level = ThinkingDots::level(760'000'000.4, dot, true);
        EXPECT_DOUBLE_EQ(level, 0.6);
        EXPECT_DOUBLE_EQ(ThinkingDots::opacity(level), 0.74);
        EXPECT_DOUBLE_EQ(ThinkingDots::rise(level), 2.1);
    }
}

TEST(Motion, thinkingDotsBounceInTurnAndRestHalfTheCycle) {
    const double cycle = 1.1;
    const double start = 691'000'000 * cycle;
    // Dot 0 peaks a quarter cycle in; dot i lags by 0.75 radians.
    EXPECT_NEAR(ThinkingDots::level(start + cycle / 4, 0, false), 1, 1e-6);
    const double dotOnePeak = (std::numbers::pi / 2 + 0.75) / (2 * std::numbers::pi) * cycle;
    EXPECT_NEAR(ThinkingDots::level(start + dotOnePeak, 1, false), 1, 1e-6);
    EXPECT_LT(ThinkingDots::level(start + dotOnePeak, 0, false), 1);
    // The lower half of the sine is cut to rest: still, dim, not raised.
    const double level = ThinkingDots::level(start + 0.75 * cycle, 0, false);
    EXPECT_EQ(level, 0);
    EXPECT_DOUBLE_EQ(ThinkingDots::opacity(level), 0.35);
    EXPECT_DOUBLE_EQ(ThinkingDots::rise(1), 3.5);
}

// The continuous spring x'' = k (1 - x) - c x' from rest at 0, solved exactly, against Qt Quick's
// SpringAnimation stepping (documented in the header) with the mapped parameters.
TEST(Motion, springsMappedToSpringAnimationFollowTheDesignedSpring) {
    struct Case {
        const char* name;
        double response;
        double dampingFraction;
    };
    const Case cases[] = {{"snappy", 0.3, 0.9}, {"gentle", 0.55, 0.94}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parameters = Motion::springAnimation(c.response, c.dampingFraction);
        const double omega = 2 * std::numbers::pi / c.response;
        const double zeta = c.dampingFraction;
        const double damped = omega * std::sqrt(1 - zeta * zeta);
        const auto exact = [&](double t) {
            return 1 - std::exp(-zeta * omega * t) * (std::cos(damped * t) + zeta * omega / damped * std::sin(damped * t));
        };
        double value = 0;
        double velocity = 0;
        for (int step = 1; step <= 60; ++step) {
            velocity = velocity + parameters.spring * (1 - value) - parameters.damping * velocity;
            value += velocity * 0.016;
            if (step % 5 == 0) {
                EXPECT_NEAR(value, exact(step * 0.016), 0.06) << "after " << step << " frames";
            }
        }
        EXPECT_NEAR(value, 1, 0.01) << "settled within a second";
    }
    const auto snappy = Motion::springAnimation(0.3, 0.9);
    EXPECT_NEAR(snappy.spring, 5.2213, 1e-4);
    EXPECT_NEAR(snappy.damping, 0.4529, 1e-4);
}

}  // namespace
}  // namespace ondrika
