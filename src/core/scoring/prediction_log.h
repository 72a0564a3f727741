#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/evidence/ai_decisions.h"
#include "core/scoring/resolution.h"
#include "core/util/clock.h"
#include "core/util/json.h"

namespace ondrika {

class LocalStore;
struct AnalysisReport;
struct EngineParams;

// One logged analysis of a gradable market: what was said at the time, graded in place once the
// market settles. The lead is the market's first outcome.
struct LoggedPrediction {
    std::string id;  // the report's own UUID
    TimePoint createdAt;
    std::string marketID;
    std::string question;
    std::string leadTokenID;  // grading key of the lead outcome; empty: never graded
    double marketPrice = 0;   // the lead's price at the time
    double engineFair = 0;
    double engineFairNoAI = 0;
    std::optional<std::string> aiEngine;
    std::optional<AIDecisions> decisions;
    std::optional<std::int64_t> leanOutcome;   // counted from 1, as the judgement numbers it
    std::optional<std::string> leanStrength;   // "none", "slight", "moderate", "strong"
    std::optional<std::int64_t> pickOutcomeIndex;
    std::optional<double> pickPrice;
    std::optional<double> newsFace;   // the lead probability the news decision step proposed
    std::optional<double> whaleFace;  // the lead probability the large-trader flow step proposed
    std::optional<std::string> verdict;  // the verdict's kind
    std::optional<std::int64_t> callSide;  // 0 = lead, 1 = the other outcome
    std::optional<double> callCost;
    std::optional<bool> leadWon;  // absent while pending
    std::optional<TimePoint> resolvedCheckedAt;
    // The lead probability the news and large-trader flow steps started from, the price each face
    // is graded against. Absent in rows logged before they were kept, which grade nothing.
    std::optional<double> newsFrom;
    std::optional<double> whaleFrom;
    // The market closed without a winner: graded void, counted in neither the hit rate nor the
    // Brier scores, and never asked about again. Its `leadWon` stays absent.
    bool voided = false;

    bool isPending() const { return !leadWon.has_value() && !voided; }

    // The row of a finished analysis; `engineFairNoAI` is the caller's fair lead probability with
    // every AI input removed. Never fails: a missing input becomes an absent field, 0, the market
    // price or empty text. `clock` dates the verdict and bet call as Verdict::of and BetCall::of do.
    static LoggedPrediction fromReport(const AnalysisReport& report, double engineFairNoAI,
                                       const Clock& clock = SystemClock::shared());

    friend bool operator==(const LoggedPrediction&, const LoggedPrediction&) = default;
};

// The eight fields from "id" to "engineFairNoAI" are required; the others are written only when
// present and read as absent when missing ("voided" only when true, false when missing).
Json toJson(const LoggedPrediction& row);
LoggedPrediction loggedPredictionFromJson(JsonView json);  // throws DecodeError naming the key

// The list of rows, oldest first, kept as the document "prediction-log".
namespace PredictionLog {

inline constexpr const char* storeKey = "prediction-log";
inline constexpr std::size_t maxRows = 5000;

// Logs a finished analysis when its market is gradable (else leaves the log alone and returns
// false): the fair value without AI is priced again from the market and signals alone, with these
// parameters and the experimental-signals setting, and the row is appended as below.
bool record(std::vector<LoggedPrediction>& log, const AnalysisReport& report, const EngineParams& params,
            bool experimental, const Clock& clock = SystemClock::shared());

// Adds a row at the end. A pending row with the same lead key logged on the same calendar day (in
// the current time zone) is replaced; graded rows always stay. The oldest rows go beyond 5000.
void append(std::vector<LoggedPrediction>& log, LoggedPrediction row);

// The distinct, non-empty grading keys of the pending rows, in log order.
std::vector<std::string> pendingKeys(const std::vector<LoggedPrediction>& log);

// Grades every pending row whose key the map answers; returns how many were graded.
std::size_t applyWinners(std::vector<LoggedPrediction>& log, const std::map<std::string, bool>& winners,
                         TimePoint now);
// The same, and every pending row whose key is void is graded void.
std::size_t applyGrades(std::vector<LoggedPrediction>& log, const Grades& grades, TimePoint now);

Json toJson(const std::vector<LoggedPrediction>& log);
std::vector<LoggedPrediction> fromJson(JsonView json);  // throws DecodeError naming the row

// An absent or unreadable document gives an empty log.
std::vector<LoggedPrediction> load(const LocalStore& store);
void save(LocalStore& store, const std::vector<LoggedPrediction>& log);

}  // namespace PredictionLog
}  // namespace ondrika
