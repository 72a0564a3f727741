// The calibration back-test on the application's budget: 6,000 resolved markets, four horizons
// each. Outcomes are drawn from a known logistic curve over the prices, so the fit must find that
// curve again; a run that does not is reported as an error rather than a time.
//
// The goal: the whole scoring of a check (samples of every history, then the fit, the bootstrap and
// the validation) within 250 ms on one core, so that the check's wait is the history reads alone.
// The baseline is one plain pass over the same samples: the raw prices' Brier score.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/engine/backtest.h"
#include "median_time.h"
#include "run_then_print.h"

namespace {

using namespace ondrika;

constexpr std::size_t markets = 6000;
constexpr double trueK = 1.6;
constexpr double trueBias = -0.25;

struct Lcg {
    std::uint64_t state;
    double uniform() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return double(state >> 11) / double(1ULL << 53);
    }
};

TimePoint hoursAfterEpoch(double hours) {
    return TimePoint{} + std::chrono::duration_cast<TimePoint::duration>(Seconds(hours * 3600));
}

// One price history per market: 61 points six hours apart over 15 days, drifting around a
// starting price, the outcome drawn from the curve at the price 14 days before the end. Every
// market ends at its own time so that the split between training and test is meaningful.
struct Market {
    std::vector<PricePoint> history;
    bool yes = false;
};

std::vector<Market> syntheticMarkets() {
    Lcg random{20261203};
    std::vector<Market> result(markets);
    for (std::size_t m = 0; m < markets; ++m) {
        const double end = 24.0 * double(m);
        double price = 0.05 + 0.9 * random.uniform();
        auto& history = result[m].history;
        for (int point = 0; point <= 60; ++point) {
            history.push_back({hoursAfterEpoch(end - 6.0 * (60 - point)), price});
            // Small steps keep every horizon's price close to the one the outcome was drawn at.
            price = std::clamp(price + 0.002 * (random.uniform() - 0.5), 0.03, 0.97);
        }
        const double chance = Backtest::calibrated(history[4].p, {trueK, trueBias});
        result[m].yes = random.uniform() < chance;
    }
    return result;
}

std::vector<Backtest::Sample> samplesOf(const std::vector<Market>& markets) {
    std::vector<Backtest::Sample> all;
    for (const Market& market : markets) {
        const auto samples = Backtest::samples(market.history, market.yes, {1, 3, 7, 14});
        all.insert(all.end(), samples.begin(), samples.end());
    }
    return all;
}

void BM_SamplesOfSixThousandHistories(benchmark::State& state) {
    const auto synthetic = syntheticMarkets();
    for (auto _ : state) benchmark::DoNotOptimize(samplesOf(synthetic));
    state.counters["samples"] = double(samplesOf(synthetic).size());
}

void BM_EvaluateSixThousandMarkets(benchmark::State& state) {
    const auto samples = samplesOf(syntheticMarkets());
    Backtest::Result result;
    for (auto _ : state) {
        result = Backtest::evaluate(samples, markets, 0.0005, TimePoint{});
        benchmark::DoNotOptimize(result);
    }
    state.counters["samples"] = double(result.samples);
    state.counters["fittedK"] = result.fittedK;
    state.counters["fittedBias"] = result.fittedBias;
    state.counters["improvement"] = result.improvement;
    if (std::abs(result.fittedK - trueK) > 0.1 || std::abs(result.fittedBias - trueBias) > 0.1 || !result.validated) {
        state.SkipWithError("the fit did not recover the curve the outcomes were drawn from");
    }
}

constexpr double goalMilliseconds = 250;

void printAgainstTheGoal() {
    const auto synthetic = syntheticMarkets();
    const double whole = bench::medianMilliseconds([&] {
        benchmark::DoNotOptimize(Backtest::evaluate(samplesOf(synthetic), markets, 0.0005, TimePoint{}));
    });
    const auto samples = samplesOf(synthetic);
    std::vector<double> prices;
    std::vector<bool> outcomes;
    for (const auto& sample : samples) {
        prices.push_back(sample.price);
        outcomes.push_back(sample.yes);
    }
    const double plain = bench::medianMilliseconds([&] { benchmark::DoNotOptimize(Backtest::brier(prices, outcomes)); });
    std::printf("backtest: scoring 6,000 markets (%zu samples) %.2f ms (median); goal within %.0f ms on one core (%s)\n",
                samples.size(), whole, goalMilliseconds, whole <= goalMilliseconds ? "met" : "NOT met");
    std::printf("backtest: baseline, one plain pass over the samples (the raw prices' Brier score): %.3f ms; the "
                "scoring takes %.0fx it\n",
                plain, whole / plain);
}

}  // namespace

BENCHMARK(BM_SamplesOfSixThousandHistories)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EvaluateSixThousandMarkets)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return ondrika::bench::runThenPrint(argc, argv, printAgainstTheGoal); }
