#include "core/engine/backtest_runner.h"

#include <exception>
#include <mutex>
#include <vector>

#include <fmt/printf.h>

#include "core/util/parallel.h"
#include "core/venues/polymarket_history.h"

namespace ondrika {
namespace {

constexpr int pageSize = 100;
constexpr double minVolume = 20000;
// The venue answers a settled market's history with no points at all below 12 hours between
// points, so resolved histories are read at 720 minutes. A sample then takes the latest point at
// or before its wanted time, which may lie up to 12 hours before it.
constexpr int historyFidelityMinutes = 720;
constexpr std::int64_t reportEvery = 25;
const std::vector<std::int64_t> horizons = {1, 3, 7, 14};

}  // namespace

BacktestRun BacktestRunner::run(const Progress& progress, const CancelToken& cancel) const {
    std::vector<PolymarketHistory::ResolvedMarket> markets;
    std::optional<std::string> cursor;
    for (;;) {
        if (progress) {
            // A budget of no markets still reads one page; its fraction stays 0 rather than 0/0.
            progress("Collecting resolved markets (" + std::to_string(markets.size()) + ")",
                     maxMarkets > 0 ? double(markets.size()) * 0.2 / double(maxMarkets) : 0.0);
        }
        auto page = PolymarketHistory::resolvedMarkets(polymarket, cursor, pageSize, minVolume, cancel);
        markets.insert(markets.end(), page.markets.begin(), page.markets.end());
        cursor = std::move(page.next);
        if (!cursor || std::int64_t(markets.size()) >= maxMarkets) break;
    }
    if (std::int64_t(markets.size()) > maxMarkets) markets.resize(std::size_t(std::max<std::int64_t>(maxMarkets, 0)));

    const std::int64_t total = std::int64_t(markets.size());
    std::mutex mutex;
    std::vector<Backtest::Sample> samples;
    std::int64_t finished = 0;
    std::int64_t failed = 0;
    std::int64_t empty = 0;
    parallelMap(markets, maxReadsInFlight, cancel,
                [&](const PolymarketHistory::ResolvedMarket& market, const CancelToken& token) {
                    std::vector<PricePoint> history;
                    bool readFailed = false;
                    try {
                        history = PolymarketHistory::priceHistory(polymarket, market.yesTokenID,
                                                                  historyFidelityMinutes, token);
                    } catch (const Cancelled&) {
                        throw;
                    } catch (const std::exception&) {
                        readFailed = true;
                    }
                    const auto found = Backtest::samples(history, market.yesWon, horizons);
                    // Samples arrive in the order the reads finish; counting and reporting happen
                    // one completion at a time.
                    std::lock_guard lock(mutex);
                    samples.insert(samples.end(), found.begin(), found.end());
                    if (readFailed) ++failed;
                    // A settled market traded, so a history without points is the venue not
                    // answering, never a market without prices.
                    else if (history.empty()) ++empty;
                    ++finished;
                    if (progress && finished % reportEvery == 0) {
                        progress("Reading price history " + std::to_string(finished) + "/" + std::to_string(total),
                                 0.2 + double(finished) * 0.8 / double(total));
                    }
                    return found.size();
                });

    if (progress) progress("Scoring", 1.0);
    BacktestRun run;
    run.result = Backtest::evaluate(std::move(samples), total, 0.0005, clock->now());
    run.failedReads = failed;
    run.emptyReads = empty;
    run.inconclusive = Backtest::inconclusiveReason(run.result, failed, empty);
    return run;
}

namespace Backtest {

std::optional<std::string> inconclusiveReason(const Result& result, std::int64_t failedReads,
                                              std::int64_t emptyReads) {
    const std::int64_t unread = failedReads + emptyReads;
    if (unread > 0 && unread * 2 > result.markets) {
        const char* closing = ", so this run cannot judge the calibration. The calibration in force is kept.";
        if (emptyReads == 0) {
            return fmt::sprintf("The price histories of %d of %d markets could not be read%s", failedReads,
                                result.markets, closing);
        }
        if (failedReads == 0) {
            return fmt::sprintf("The venue sent empty price histories for %d of %d settled markets%s", emptyReads,
                                result.markets, closing);
        }
        return fmt::sprintf(
            "The price histories of %d of %d markets could not be read (%d failed, %d came back empty)%s", unread,
            result.markets, failedReads, emptyReads, closing);
    }
    if (result.testSamples < minTestSamples) {
        return fmt::sprintf(
            "Only %d unseen samples, fewer than the %d needed to judge the calibration. The calibration in force "
            "is kept.",
            result.testSamples, minTestSamples);
    }
    return std::nullopt;
}

EngineParams withCalibration(const EngineParams& params, const BacktestRun& run, const std::string& ranAtText) {
    if (run.inconclusive) return params;
    const Result& result = run.result;
    EngineParams updated = params;
    updated.calibration.validated = result.groupedValidated || result.validated;
    updated.calibrationGroups = result.groupedValidated ? result.groups : std::vector<EngineParams::CalibrationGroup>{};
    updated.calibrationK = result.validated ? result.fittedK : 1;
    updated.calibrationBias = result.validated ? result.fittedBias : 0;
    updated.calibration.note =
        updated.calibration.validated
            ? fmt::sprintf("Validated %s on %d unseen samples.", ranAtText, result.testSamples)
            : fmt::sprintf("Did not beat the market on %d unseen samples (last run %s). Not applied.",
                           result.testSamples, ranAtText);
    return updated;
}

}  // namespace Backtest
}  // namespace ondrika
