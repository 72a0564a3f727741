#include "core/engine/backtest.h"

#include <algorithm>
#include <cmath>

#include "core/util/json_table.h"

namespace ondrika::Backtest {
namespace {

constexpr double secondsPerDay = 86'400;
constexpr int bootstrapRounds = 500;

struct Band {
    double low;
    double high;
};
constexpr Band bands[] = {{0.02, 0.10}, {0.10, 0.25}, {0.25, 0.40}, {0.40, 0.60},
                          {0.60, 0.75}, {0.75, 0.90}, {0.90, 0.98}};

double logit(double price) {
    const double c = price > 0.999 ? 0.999 : (price <= 0.001 ? 0.001 : price);
    return std::log(c / (1 - c));
}

double logistic(double z) { return 1 / (1 + std::exp(-z)); }

double outcome(bool yes) { return yes ? 1 : 0; }

// Per-sample gains of a calibration over the raw price, with the probabilities behind them.
struct Scored {
    std::vector<double> market;
    std::vector<double> engine;
    std::vector<bool> outcomes;
    std::vector<double> gains;
};

template <class PairOf>
Scored score(const std::vector<Sample>& test, PairOf pairOf) {
    Scored scored;
    for (const Sample& sample : test) {
        const double y = outcome(sample.yes);
        const double engine = calibrated(sample.price, pairOf(sample));
        scored.market.push_back(sample.price);
        scored.engine.push_back(engine);
        scored.outcomes.push_back(sample.yes);
        scored.gains.push_back(std::pow(sample.price - y, 2) - std::pow(engine - y, 2));
    }
    return scored;
}

}  // namespace

std::uint64_t SplitMix64::next() {
    state_ += 0x9e3779b97f4a7c15ULL;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

double calibrated(double price, Fit fit) { return logistic(fit.bias + fit.k * logit(price)); }

std::vector<Sample> samples(const std::vector<PricePoint>& history, bool yes,
                            const std::vector<std::int64_t>& horizons) {
    std::vector<Sample> result;
    if (history.empty()) return result;
    const PricePoint& last = history.back();
    for (const std::int64_t horizon : horizons) {
        const auto span = std::chrono::duration_cast<TimePoint::duration>(Seconds(double(horizon) * secondsPerDay));
        // A history ending at the clock's earliest time (a garbled reply) has no point that far
        // back; subtracting would wrap round to a time after every point.
        if (span > TimePoint::duration::zero() && last.t < TimePoint::min() + span) continue;
        const TimePoint cutoff = last.t - span;
        const auto chosen = std::find_if(history.rbegin(), history.rend(),
                                         [&](const PricePoint& point) { return point.t <= cutoff; });
        if (chosen == history.rend()) continue;
        if (!(chosen->p > 0.02 && chosen->p < 0.98)) continue;
        result.push_back({chosen->p, yes, horizon, last.t});
    }
    return result;
}

double brier(const std::vector<double>& probabilities, const std::vector<bool>& outcomes) {
    if (probabilities.empty()) return std::numeric_limits<double>::quiet_NaN();
    double sum = 0;
    const std::size_t pairs = std::min(probabilities.size(), outcomes.size());
    for (std::size_t i = 0; i < pairs; ++i) sum += std::pow(probabilities[i] - outcome(outcomes[i]), 2);
    return sum / double(probabilities.size());
}

Fit fitCalibration(const std::vector<Sample>& samples) {
    double k = 1;
    double bias = 0;
    for (int update = 0; update < 50; ++update) {
        double gb = 0, gk = 0, hbb = 0, hkb = 0, hkk = 0;
        for (const Sample& sample : samples) {
            const double x = logit(sample.price);
            const double m = logistic(bias + k * x);
            const double residual = m - outcome(sample.yes);
            const double w = m * (1 - m);
            gb += residual;
            gk += x * residual;
            hbb += w;
            hkb += x * w;
            hkk += x * x * w;
        }
        gk += 2 * (k - 1);
        gb += 2 * bias;
        hkk += 2;
        hbb += 2;
        const double det = hbb * hkk - hkb * hkb;
        if (std::abs(det) <= 1e-12) break;
        const double dk = (hbb * gk - hkb * gb) / det;
        const double db = (hkk * gb - hkb * gk) / det;
        k -= dk;
        bias -= db;
        if (std::abs(dk) + std::abs(db) < 1e-8) break;
    }
    return {k, bias};
}

std::vector<Bucket> buckets(const std::vector<Sample>& samples) {
    std::vector<Bucket> table;
    for (const Band& band : bands) {
        std::int64_t count = 0;
        std::int64_t yes = 0;
        double priceSum = 0;
        for (const Sample& sample : samples) {
            if (sample.price < band.low || sample.price >= band.high) continue;
            ++count;
            priceSum += sample.price;
            if (sample.yes) ++yes;
        }
        if (count == 0) continue;
        table.push_back({band.low, band.high, count, priceSum / double(count), double(yes) / double(count)});
    }
    return table;
}

Interval bootstrapCI(const std::vector<double>& gains) {
    if (gains.empty()) return {0, 0};
    const std::uint64_t n = gains.size();
    SplitMix64 random(42);
    std::vector<double> means;
    means.reserve(bootstrapRounds);
    for (int round = 0; round < bootstrapRounds; ++round) {
        double sum = 0;
        for (std::uint64_t draw = 0; draw < n; ++draw) sum += gains[random.next() % n];
        means.push_back(sum / double(n));
    }
    std::sort(means.begin(), means.end());
    // Positions floor(500 * 0.025) and floor(500 * 0.975) - 1.
    return {means[12], means[486]};
}

Result evaluate(std::vector<Sample> samples, std::int64_t markets, double minImprovement, TimePoint now) {
    std::stable_sort(samples.begin(), samples.end(),
                     [](const Sample& a, const Sample& b) { return a.resolvedAt < b.resolvedAt; });
    const auto n = static_cast<std::int64_t>(samples.size());
    const auto cut = static_cast<std::int64_t>(double(n) * 0.7);
    const std::vector<Sample> training(samples.begin(), samples.begin() + cut);
    const std::vector<Sample> test(samples.begin() + cut, samples.end());

    Result result;
    result.markets = markets;
    result.samples = n;
    result.testSamples = n - cut;
    result.ranAt = now;

    const Fit global = fitCalibration(training);
    result.fittedK = global.k;
    result.fittedBias = global.bias;
    const Scored globalScore = score(test, [&](const Sample&) { return global; });
    const Interval globalCI = bootstrapCI(globalScore.gains);
    result.ciLow = globalCI.low;
    result.ciHigh = globalCI.high;
    result.marketBrier = brier(globalScore.market, globalScore.outcomes);
    result.engineBrier = brier(globalScore.engine, globalScore.outcomes);
    result.improvement = result.marketBrier - result.engineBrier;
    result.buckets = buckets(samples);
    const bool enoughTests = result.testSamples >= minTestSamples;
    result.validated = result.improvement >= minImprovement && result.ciLow > 0 && enoughTests;

    double previous = -std::numeric_limits<double>::infinity();
    for (const double maxDays : horizonGroups) {
        std::vector<Sample> members;
        for (const Sample& sample : training) {
            const double days = double(sample.horizonDays);
            if (previous < days && days <= maxDays) members.push_back(sample);
        }
        const Fit fit = members.size() < minGroupSamples ? Fit{} : fitCalibration(members);
        result.groups.push_back({maxDays, fit.k, fit.bias});
        previous = maxDays;
    }

    EngineParams grouped = EngineParams::shipped();
    grouped.calibrationGroups = result.groups;
    const Scored groupedScore = score(test, [&](const Sample& sample) {
        const auto [k, bias] = grouped.calibrationFor(double(sample.horizonDays));
        return Fit{k, bias};
    });
    const Interval groupedCI = bootstrapCI(groupedScore.gains);
    result.groupedCILow = groupedCI.low;
    result.groupedCIHigh = groupedCI.high;
    result.groupedBrier = brier(groupedScore.engine, groupedScore.outcomes);
    result.groupedValidated =
        result.groupedCILow > 0 && minImprovement <= result.marketBrier - result.groupedBrier && enoughTests;
    return result;
}

namespace {

// A Brier score of no samples (not a number) is left out; it reads back as NaN.
struct BrierScore {
    void write(Json& object, std::string_view key, double value) const {
        if (std::isfinite(value)) json::put(object, key, value);
    }
    void read(JsonView object, std::string_view key, double& out) const {
        out = json::optionalNumber(object, key).value_or(std::numeric_limits<double>::quiet_NaN());
    }
};

const auto kSampleFields =
    json::fields(json::field("price", &Sample::price), json::field("yes", &Sample::yes),
                 json::field("horizonDays", &Sample::horizonDays), json::field("resolvedAt", &Sample::resolvedAt));

const auto kBucketFields = json::fields(json::field("low", &Bucket::low), json::field("high", &Bucket::high),
                                        json::field("count", &Bucket::count),
                                        json::field("avgPrice", &Bucket::avgPrice),
                                        json::field("yesRate", &Bucket::yesRate));

}  // namespace

Json toJson(const Sample& sample) { return json::write(sample, kSampleFields); }
Json toJson(const Bucket& bucket) { return json::write(bucket, kBucketFields); }
Sample sampleFromJson(JsonView json) { return json::read<Sample>(json, kSampleFields); }
Bucket bucketFromJson(JsonView json) { return json::read<Bucket>(json, kBucketFields); }

namespace {

const auto kResultFields = json::fields(
    json::field("markets", &Result::markets), json::field("samples", &Result::samples),
    json::field("testSamples", &Result::testSamples), json::field("marketBrier", &Result::marketBrier, BrierScore{}),
    json::field("engineBrier", &Result::engineBrier, BrierScore{}),
    json::field("improvement", &Result::improvement, BrierScore{}), json::field("ciLow", &Result::ciLow),
    json::field("ciHigh", &Result::ciHigh), json::field("fittedK", &Result::fittedK),
    json::field("fittedBias", &Result::fittedBias),
    json::field("buckets", &Result::buckets, json::nestedRecord<Bucket>(toJson, bucketFromJson)),
    json::field("validated", &Result::validated), json::field("ranAt", &Result::ranAt),
    json::field("groups", &Result::groups,
                json::nestedRecord<EngineParams::CalibrationGroup>(ondrika::toJson, calibrationGroupFromJson)),
    json::field("groupedBrier", &Result::groupedBrier, BrierScore{}),
    json::field("groupedCILow", &Result::groupedCILow), json::field("groupedCIHigh", &Result::groupedCIHigh),
    json::field("groupedValidated", &Result::groupedValidated));

}  // namespace

Json toJson(const Result& result) { return json::write(result, kResultFields); }
Result resultFromJson(JsonView json) { return json::read<Result>(json, kResultFields); }

}  // namespace ondrika::Backtest
