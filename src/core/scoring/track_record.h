#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/engine/backtest.h"
#include "core/engine/engine_params.h"
#include "core/scoring/prediction_log.h"
#include "core/util/json.h"

namespace ondrika {

// Whether a forecasting signal's proposed prices beat the market price on graded markets by a
// margin unlikely to be luck.
struct SignalGrade {
    std::int64_t n = 0;      // graded markets on which the signal proposed a price
    double marketBrier = 0;  // the market price's Brier score on those markets
    double signalBrier = 0;  // the proposed price's Brier score on the same markets
    double lowerBound = 0;   // one-sided 95 % lower bound of the mean Brier gain over the market

    static constexpr std::int64_t minSamples = 50;

    // One graded market: the market price, the signal's price, whether the lead won.
    struct Triple {
        double market = 0;
        double signal = 0;
        bool yes = false;
    };
    static SignalGrade grade(const std::vector<Triple>& triples);

    double advantage() const { return marketBrier - signalBrier; }
    bool proven() const { return n >= minSamples && lowerBound > 0; }
    std::int64_t needed() const { return n >= minSamples ? 0 : minSamples - n; }

    friend bool operator==(const SignalGrade&, const SignalGrade&) = default;
};

// How the engine has done on the user's settled markets, one graded row per market. Computed on
// demand from the whole log; never stored.
struct TrackRecord {
    std::int64_t resolved = 0;
    std::int64_t pending = 0;  // markets with a pending row and no counted graded row
    double marketBrier = 0;
    double engineBrier = 0;
    double engineNoAIBrier = 0;
    std::int64_t picks = 0;
    std::int64_t pickWins = 0;
    double pickROI = 0;  // average return per dollar staked (0.25 = +25 %)
    std::vector<Backtest::Bucket> newsBuckets;
    SignalGrade news;
    SignalGrade whales;
    std::int64_t calls = 0;
    std::int64_t callWins = 0;
    double callROI = 0;

    static TrackRecord compute(const std::vector<LoggedPrediction>& log);

    friend bool operator==(const TrackRecord&, const TrackRecord&) = default;
};

// Every key required. Neither record is stored; the forms serve the screens and diagnostics.
Json toJson(const SignalGrade& grade);
Json toJson(const TrackRecord& record);
SignalGrade signalGradeFromJson(JsonView json);  // throws DecodeError naming the key
TrackRecord trackRecordFromJson(JsonView json);  // throws DecodeError naming the key

// A signal that has just proven itself: the engine parameters now let it move prices.
struct SignalPromotion {
    std::string title;  // of the local notification
    std::string body;
    friend bool operator==(const SignalPromotion&, const SignalPromotion&) = default;
};

// Validates `aiLean` when the news grade is proven and `whaleFlow` when the big-money grade is,
// each only if not yet validated, and returns the notifications to post (none: nothing changed).
// A validated signal is never switched off here.
std::vector<SignalPromotion> promoteProvenSignals(EngineParams& params, const TrackRecord& record);

}  // namespace ondrika
