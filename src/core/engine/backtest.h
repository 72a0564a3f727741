#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/engine/engine_params.h"
#include "core/models/price_point.h"
#include "core/util/clock.h"
#include "core/util/json.h"

// The calibration back-test: do market prices, re-scaled by a logistic calibration fitted on older
// resolved markets, forecast newer resolved markets better than the raw prices? Pure computation:
// the same samples in the same order always give the same result.
namespace ondrika::Backtest {

// One price observation of a market that later resolved.
struct Sample {
    double price = 0;              // probability of yes at the observation (kept only in 0.02..0.98)
    bool yes = false;              // the market resolved yes
    std::int64_t horizonDays = 0;  // whole days between the observation and the history's end
    TimePoint resolvedAt;          // the history's last point; the train/test split sorts on it
    friend bool operator==(const Sample&, const Sample&) = default;
};

// One band [low, high) of a calibration table.
struct Bucket {
    double low = 0;
    double high = 0;
    std::int64_t count = 0;
    double avgPrice = 0;
    double yesRate = 0;  // share of the band's samples that resolved yes
    friend bool operator==(const Bucket&, const Bucket&) = default;
};

// The outcome of one run. Brier scores are not a number when there were no test samples.
struct Result {
    std::int64_t markets = 0;      // resolved markets read, whether or not they gave samples
    std::int64_t samples = 0;
    std::int64_t testSamples = 0;  // the newer 30 %
    double marketBrier = 0;
    double engineBrier = 0;
    double improvement = 0;        // marketBrier - engineBrier
    double ciLow = 0;              // bootstrap interval of the mean per-sample gain
    double ciHigh = 0;
    double fittedK = 1;
    double fittedBias = 0;
    std::vector<Bucket> buckets;   // all samples at their raw prices
    bool validated = false;
    TimePoint ranAt;
    std::vector<EngineParams::CalibrationGroup> groups;  // one per horizon group, in order
    double groupedBrier = std::numeric_limits<double>::quiet_NaN();
    double groupedCILow = 0;
    double groupedCIHigh = 0;
    bool groupedValidated = false;
    friend bool operator==(const Result&, const Result&) = default;
};

// A (slope, bias) pair of the logistic calibration; (1, 0) leaves prices unchanged.
struct Fit {
    double k = 1;
    double bias = 0;
    friend bool operator==(const Fit&, const Fit&) = default;
};

struct Interval {
    double low = 0;
    double high = 0;
    friend bool operator==(const Interval&, const Interval&) = default;
};

// Upper bounds in days of the four horizon groups: (-inf, 1], (1, 3], (3, 7], (7, 1000].
inline const std::vector<double> horizonGroups = {1, 3, 7, 1000};
// Validation needs at least this many test samples.
inline constexpr std::int64_t minTestSamples = 300;
// A horizon group with fewer training samples keeps the identity pair.
inline constexpr std::size_t minGroupSamples = 50;

// The published SplitMix64 generator; the bootstrap seeds it with 42 on every call.
class SplitMix64 {
public:
    explicit SplitMix64(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next();

private:
    std::uint64_t state_;
};

// The price clamped to 0.001..0.999, then 1 / (1 + exp(-(bias + k * logit))).
double calibrated(double price, Fit fit);

// Up to one sample per horizon (in the horizons' order) from a history taken as oldest first:
// the latest point at or before last.t - h days, kept when 0.02 < p < 0.98.
std::vector<Sample> samples(const std::vector<PricePoint>& history, bool yes,
                            const std::vector<std::int64_t>& horizons);

// Mean squared error of the probabilities against the outcomes; NaN for no probabilities.
double brier(const std::vector<double>& probabilities, const std::vector<bool>& outcomes);

// Logistic regression of the outcome on the price's logit by Newton's method, penalised by
// (k - 1)^2 + bias^2 towards the identity pair. No samples give exactly (1, 0).
Fit fitCalibration(const std::vector<Sample>& samples);

// The seven fixed bands from 0.02 to 0.98; bands without samples are left out.
std::vector<Bucket> buckets(const std::vector<Sample>& samples);

// 500 resamples (SplitMix64, seed 42) of the mean gain: the 13th and 487th of the sorted means.
Interval bootstrapCI(const std::vector<double>& gains);

// Fits on the oldest 70 % of the samples, scores the newest 30 % and validates both calibrations.
Result evaluate(std::vector<Sample> samples, std::int64_t markets, double minImprovement, TimePoint now);

// Stored as "engine-backtest". A number that is not finite (a Brier score of no samples) is left
// out on writing and reads back as NaN, so such a result can still be stored; every other key is
// required.
Json toJson(const Sample& sample);
Json toJson(const Bucket& bucket);
Json toJson(const Result& result);
Sample sampleFromJson(JsonView json);  // throws DecodeError naming the key
Bucket bucketFromJson(JsonView json);  // throws DecodeError naming the key
Result resultFromJson(JsonView json);  // throws DecodeError naming the key

inline constexpr const char* storeKey = "engine-backtest";

}  // namespace ondrika::Backtest
