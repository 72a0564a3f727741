#include "core/engine/backtest.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace ondrika {
namespace {

using Backtest::Sample;

TimePoint day(double days) {
    return TimePoint{} + std::chrono::duration_cast<TimePoint::duration>(Seconds(days * 86'400));
}

// A small deterministic generator for the tests' own data (not the one under test).
struct Lcg {
    std::uint64_t state;
    double uniform() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return double(state >> 11) / double(1ULL << 53);
    }
};

// Samples whose outcomes follow the curve (k, bias) on top of the price, one hour apart.
std::vector<Sample> curveSamples(std::size_t count, double k, double bias, std::uint64_t seed) {
    Lcg random{seed};
    std::vector<Sample> result;
    const std::int64_t horizons[] = {1, 3, 7, 14};
    for (std::size_t i = 0; i < count; ++i) {
        const double price = 0.05 + 0.9 * random.uniform();
        const double truth = Backtest::calibrated(price, {k, bias});
        result.push_back({price, random.uniform() < truth, horizons[i % 4], day(double(i) / 24)});
    }
    return result;
}

TEST(SplitMix64, SeedFortyTwoGivesThePublishedSequence) {
    Backtest::SplitMix64 random(42);
    EXPECT_EQ(random.next(), 0xbdd732262feb6e95ULL);
    EXPECT_EQ(random.next(), 0x28efe333b266f103ULL);
    EXPECT_EQ(random.next(), 0x47526757130f9f52ULL);
}

TEST(BootstrapInterval, TakesThe13thAnd487thOfTheSortedMeans) {
    // Expected points from an independent run of the same resampling: the 12th (0-based) and
    // 486th means differ from their neighbours, so an off-by-one rank would show.
    const std::vector<double> gains = {0.003, -0.011, 0.027, 0.0005, -0.002, 0.019,
                                       0.008, -0.006, 0.013, 0.001,  -0.015, 0.022};
    const Backtest::Interval interval = Backtest::bootstrapCI(gains);
    EXPECT_DOUBLE_EQ(interval.low, -0.0017083333333333332);
    EXPECT_DOUBLE_EQ(interval.high, 0.011500000000000002);
    EXPECT_EQ(Backtest::bootstrapCI(gains), interval) << "each call starts from seed 42 again";
}

TEST(BootstrapInterval, DegenerateLists) {
    EXPECT_EQ(Backtest::bootstrapCI({}), (Backtest::Interval{0, 0}));
    EXPECT_EQ(Backtest::bootstrapCI({0.125}), (Backtest::Interval{0.125, 0.125}));
}

TEST(BrierScore, MeanSquaredErrorAgainstTheOutcomes) {
    struct Case {
        const char* name;
        std::vector<double> probabilities;
        std::vector<bool> outcomes;
        double expected;
    };
    const Case cases[] = {
        {"one right, one wrong", {0.5, 0.6}, {true, false}, (0.25 + 0.36) / 2},
        {"certain and right", {1.0, 0.0}, {true, false}, 0},
        {"certain and wrong", {0.0}, {true}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(Backtest::brier(c.probabilities, c.outcomes), c.expected);
    }
    EXPECT_TRUE(std::isnan(Backtest::brier({}, {})));
}

TEST(CalibratedProbability, ClampsThePriceBeforeTheLogit) {
    struct Case {
        const char* name;
        double price;
        Backtest::Fit fit;
        double expected;
    };
    const Case cases[] = {
        {"identity keeps the price", 0.3, {1, 0}, 0.3},
        {"identity clamps zero", 0.0, {1, 0}, 0.001},
        {"identity clamps one", 1.0, {1, 0}, 0.999},
        {"slope 2 at even odds stays", 0.5, {2, 0}, 0.5},
        {"slope 2 squares the odds", 0.75, {2, 0}, 0.9},
        {"bias alone", 0.5, {1, std::log(3.0)}, 0.75},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(Backtest::calibrated(c.price, c.fit), c.expected, 1e-12);
    }
}

TEST(SamplesOfOneMarket, TakeTheLatestPointAtOrBeforeEachCutoff) {
    const std::vector<PricePoint> history = {
        {day(0), 0.30}, {day(5), 0.40}, {day(10), 0.50}, {day(12), 0.60}, {day(14), 0.97}};
    const auto samples = Backtest::samples(history, true, {1, 3, 7, 14, 20});
    // Horizon 3 takes day 10 although day 12 lies closer to its cutoff (day 11); horizon 14 takes
    // the point exactly on its cutoff; horizon 20 has no point that early.
    const std::vector<Sample> expected = {
        {0.60, true, 1, day(14)}, {0.50, true, 3, day(14)}, {0.40, true, 7, day(14)}, {0.30, true, 14, day(14)}};
    EXPECT_EQ(samples, expected);
}

TEST(SamplesOfOneMarket, PricesOutsideTheOpenBandGiveNoSample) {
    struct Case {
        const char* name;
        double price;
        bool kept;
    };
    const Case cases[] = {{"exactly 0.02", 0.02, false}, {"exactly 0.98", 0.98, false},
                          {"just inside low", 0.0201, true}, {"just inside high", 0.9799, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<PricePoint> history = {{day(0), c.price}, {day(2), 0.5}};
        EXPECT_EQ(Backtest::samples(history, false, {1}).size(), c.kept ? 1u : 0u);
    }
    EXPECT_TRUE(Backtest::samples({}, true, {1}).empty());
    EXPECT_TRUE(Backtest::samples({{day(0), 0.5}}, true, {}).empty());
    // Times of a garbled reply sit at the clock's earliest end: nothing lies a day before them.
    EXPECT_TRUE(Backtest::samples({{TimePoint::min(), 0.5}, {TimePoint::min(), 0.5}}, true, {1}).empty());
}

TEST(CalibrationTable, FixedBandsWithEmptyBandsLeftOut) {
    const std::vector<Sample> samples = {
        {0.10, true, 1, day(0)}, {0.20, false, 1, day(0)}, {0.50, true, 1, day(0)},
        {0.45, false, 1, day(0)}, {0.01, true, 1, day(0)}, {0.98, true, 1, day(0)}};
    const auto table = Backtest::buckets(samples);
    ASSERT_EQ(table.size(), 2u) << "0.10 opens the second band; 0.01 and 0.98 fall in none";
    const Backtest::Bucket expected[] = {{0.10, 0.25, 2, 0.15, 0.5}, {0.40, 0.60, 2, 0.475, 0.5}};
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(table[i].low, expected[i].low);
        EXPECT_EQ(table[i].high, expected[i].high);
        EXPECT_EQ(table[i].count, expected[i].count);
        EXPECT_DOUBLE_EQ(table[i].avgPrice, expected[i].avgPrice);
        EXPECT_DOUBLE_EQ(table[i].yesRate, expected[i].yesRate);
    }
}

TEST(CalibrationFit, NoSamplesGiveTheIdentityPair) {
    EXPECT_EQ(Backtest::fitCalibration({}), (Backtest::Fit{1, 0}));
}

TEST(CalibrationFit, StopsWhereThePenalisedGradientVanishes) {
    const auto samples = curveSamples(40, 2.0, 0.4, 7);
    const Backtest::Fit fit = Backtest::fitCalibration(samples);
    double gk = 2 * (fit.k - 1), gb = 2 * fit.bias;
    for (const Sample& sample : samples) {
        const double c = std::clamp(sample.price, 0.001, 0.999);
        const double x = std::log(c / (1 - c));
        const double residual = Backtest::calibrated(sample.price, fit) - (sample.yes ? 1 : 0);
        gk += x * residual;
        gb += residual;
    }
    EXPECT_NEAR(gk, 0, 1e-9);
    EXPECT_NEAR(gb, 0, 1e-9);
    EXPECT_NE(fit, (Backtest::Fit{1, 0}));
}

TEST(CalibrationFit, RecoversAKnownCurveFromManySamples) {
    const Backtest::Fit fit = Backtest::fitCalibration(curveSamples(40'000, 1.6, -0.3, 11));
    EXPECT_NEAR(fit.k, 1.6, 0.08);
    EXPECT_NEAR(fit.bias, -0.3, 0.05);
}

TEST(Evaluate, NoSamplesGiveTheDefinedEmptyResult) {
    const Backtest::Result result = Backtest::evaluate({}, 12, 0.0005, day(3));
    EXPECT_EQ(result.markets, 12);
    EXPECT_EQ(result.samples, 0);
    EXPECT_EQ(result.testSamples, 0);
    EXPECT_TRUE(std::isnan(result.marketBrier));
    EXPECT_TRUE(std::isnan(result.engineBrier));
    EXPECT_TRUE(std::isnan(result.improvement));
    EXPECT_TRUE(std::isnan(result.groupedBrier));
    EXPECT_EQ(result.ciLow, 0);
    EXPECT_EQ(result.ciHigh, 0);
    EXPECT_EQ(result.fittedK, 1);
    EXPECT_EQ(result.fittedBias, 0);
    EXPECT_TRUE(result.buckets.empty());
    const std::vector<EngineParams::CalibrationGroup> identity = {
        {1, 1, 0}, {3, 1, 0}, {7, 1, 0}, {1000, 1, 0}};
    EXPECT_EQ(result.groups, identity);
    EXPECT_FALSE(result.validated);
    EXPECT_FALSE(result.groupedValidated);
    EXPECT_EQ(result.ranAt, day(3));
}

TEST(Evaluate, ValidationNeedsThreeHundredTestSamples) {
    // Outcomes follow a steeper curve than the prices, so calibration clearly helps; only the
    // size of the test part differs between the rows.
    struct Case {
        std::size_t samples;
        std::int64_t testSamples;
        bool validated;
    };
    const Case cases[] = {{996, 299, false}, {997, 300, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.samples);
        const auto result = Backtest::evaluate(curveSamples(c.samples, 2.2, 0, 3), 300, 0.0005, day(0));
        EXPECT_EQ(result.samples, std::int64_t(c.samples));
        EXPECT_EQ(result.testSamples, c.testSamples);
        EXPECT_GT(result.improvement, 0.0005);
        EXPECT_GT(result.ciLow, 0);
        EXPECT_GT(result.groupedCILow, 0);
        EXPECT_EQ(result.validated, c.validated);
        EXPECT_EQ(result.groupedValidated, c.validated);
    }
}

TEST(Evaluate, ImprovementExactlyAtTheFloorPasses) {
    const auto samples = curveSamples(1200, 3.0, 0, 3);
    const auto first = Backtest::evaluate(samples, 1, 0.0005, day(0));
    ASSERT_TRUE(first.validated) << first.improvement << " " << first.ciLow;
    const double improvement = first.improvement;
    EXPECT_TRUE(Backtest::evaluate(samples, 1, improvement, day(0)).validated);
    const double above = std::nextafter(improvement, 1.0);
    EXPECT_FALSE(Backtest::evaluate(samples, 1, above, day(0)).validated);
}

TEST(Evaluate, SplitsOnResolutionTimeKeepingTheInputOrderOfTies) {
    // The newest 30 % are the test part whatever the input order; fit and scores are unchanged by
    // shuffling samples of different times.
    auto samples = curveSamples(1000, 1.8, 0.2, 9);
    const auto forward = Backtest::evaluate(samples, 1, 0.0005, day(0));
    std::reverse(samples.begin(), samples.end());
    const auto reversed = Backtest::evaluate(samples, 1, 0.0005, day(0));
    EXPECT_EQ(forward.fittedK, reversed.fittedK);
    EXPECT_EQ(forward.marketBrier, reversed.marketBrier);
    EXPECT_EQ(forward.ciLow, reversed.ciLow);
    EXPECT_EQ(forward.buckets, reversed.buckets);
}

TEST(Evaluate, AHorizonGroupIsFittedFromFiftyTrainingSamples) {
    struct Case {
        std::size_t dayOneSamples;
        bool fitted;
    };
    const Case cases[] = {{49, false}, {50, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dayOneSamples);
        // 100 samples: the oldest 70 train. The first ones have a one-day horizon, the rest 14 days.
        auto samples = curveSamples(100, 2.5, 0.5, 13);
        for (std::size_t i = 0; i < samples.size(); ++i) samples[i].horizonDays = i < c.dayOneSamples ? 1 : 14;
        const auto result = Backtest::evaluate(samples, 1, 0.0005, day(0));
        ASSERT_EQ(result.groups.size(), 4u);
        EXPECT_EQ(result.groups[0].maxDays, 1);
        EXPECT_EQ(result.groups[0] != (EngineParams::CalibrationGroup{1, 1, 0}), c.fitted);
        EXPECT_EQ(result.groups[1], (EngineParams::CalibrationGroup{3, 1, 0}));
        EXPECT_EQ(result.groups[2], (EngineParams::CalibrationGroup{7, 1, 0}));
        EXPECT_EQ(result.groups[3].maxDays, 1000);
    }
}

TEST(StoredResult, RoundTripsAndWritesNonFiniteNumbersAsAbsent) {
    auto full = Backtest::evaluate(curveSamples(400, 2, 0, 17), 100, 0.0005, day(400));
    EXPECT_EQ(Backtest::resultFromJson(JsonDocument(Backtest::toJson(full))), full);

    const auto empty = Backtest::evaluate({}, 0, 0.0005, day(1));
    const Json document = Backtest::toJson(empty);
    EXPECT_TRUE(json::allFinite(document));
    for (const char* key : {"marketBrier", "engineBrier", "improvement", "groupedBrier"}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(document.contains(key));
    }
    const auto back = Backtest::resultFromJson(JsonDocument(document));
    EXPECT_TRUE(std::isnan(back.marketBrier));
    EXPECT_TRUE(std::isnan(back.groupedBrier));
    EXPECT_EQ(back.ciLow, 0);
    EXPECT_EQ(back.groups, empty.groups);
}

TEST(StoredResult, ReadingRequiresTheOtherKeys) {
    const Json document = Backtest::toJson(Backtest::evaluate({}, 0, 0.0005, day(1)));
    for (const char* key : {"markets", "samples", "testSamples", "buckets", "validated", "ranAt", "groups",
                            "groupedValidated"}) {
        SCOPED_TRACE(key);
        Json broken = document;
        broken.erase(key);
        EXPECT_THROW(Backtest::resultFromJson(JsonDocument(broken)), DecodeError);
    }
}

}  // namespace
}  // namespace ondrika
