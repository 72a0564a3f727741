#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/engine/backtest.h"
#include "core/engine/engine_params.h"
#include "core/util/cancel.h"
#include "core/util/borrowed.h"
#include "core/util/clock.h"
#include "core/venues/polymarket_client.h"

namespace ondrika {

// What one back-test run found, and whether it may change the calibration in force.
struct BacktestRun {
    Backtest::Result result;
    std::int64_t failedReads = 0;  // history reads that failed; those markets gave no samples
    std::int64_t emptyReads = 0;   // histories that came back without a point; no samples either
    // Why the run cannot judge the calibration (too few unseen samples, most history reads
    // failed); nullopt when it can.
    std::optional<std::string> inconclusive;
};

// Feeds the back-test with real data: pages through settled Polymarket markets (100 a page, at
// least $20,000 traded), reads their whole price histories (a point every 12 hours) with at most
// 8 reads in flight, and scores the samples.
struct BacktestRunner {
    // Reports a text and a fraction from 0 to 1: 0 to 0.2 while collecting markets, 0.2 to 1 while
    // reading histories (every 25 finished reads), 1 while scoring. Called from worker threads,
    // one call at a time.
    using Progress = std::function<void(const std::string& text, double fraction)>;

    PolymarketClient polymarket;
    std::int64_t maxMarkets = 6000;
    Borrowed<Clock> clock = SystemClock::shared();  // must outlive the runner and its copies

    static constexpr std::size_t maxReadsInFlight = 8;

    // A failed page read ends the run with its error; a failed history read only costs that
    // market its samples. Cancelling stops the reads in flight and throws Cancelled.
    BacktestRun run(const Progress& progress = {}, const CancelToken& cancel = {}) const;
};

namespace Backtest {

// Why a run may not change the calibration: more than half of its history reads failed or came
// back empty (each named as such), or its test part is smaller than validation needs. nullopt
// when the run is conclusive.
std::optional<std::string> inconclusiveReason(const Result& result, std::int64_t failedReads,
                                              std::int64_t emptyReads = 0);

// The engine parameters after a run: a conclusive run rewrites the calibration part (the global
// pair, the groups and the calibration signal, its note dated `ranAtText`); an inconclusive one
// leaves everything as it was, so an outage never switches off a calibration that had passed.
EngineParams withCalibration(const EngineParams& params, const BacktestRun& run, const std::string& ranAtText);

}  // namespace Backtest
}  // namespace ondrika
