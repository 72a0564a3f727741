#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/presenters/report/report_tint.h"
#include "core/analysis/analysis_report.h"
#include "core/analysis/bet_call.h"
#include "core/analysis/verdict.h"
#include "core/scoring/track_record.h"
#include "core/util/clock.h"

// What the top of a report shows: the outcome the report leads with, the verdict card, the reasons
// of the bet call with the graded-picks record, and the fact lines that put the price in context.
// Pure functions of the report and what the caller hands in.
namespace ondrika::AnswerView {

// The outcome every number of the report is about unless it names another: the pick's, else the
// bet call's side, else the first. A name or price outside the market's outcomes reads "Yes" and 0.
struct Lead {
    std::int64_t index = 0;
    std::string name = "Yes";
    double marketP = 0;  // its price when analysed
    double fairP = 0;    // the engine's fair value of it; marketP without one
    friend bool operator==(const Lead&, const Lead&) = default;
};
Lead lead(const AnalysisReport& report, const std::optional<BetCall>& call);

// The verdict card's colour: by the call's confidence while there is a call and the verdict is not
// a rules trap or too costly, else by the verdict's kind.
ReportTint verdictTint(Verdict::Kind kind, std::optional<BetCall::Confidence> confidence);

// "at 25¢ a share · pays $1 if it wins · +300% on your stake".
std::string payoffLine(double entry);

// The AI's summary checked against the sources (figures not found in them dropped, citations kept
// only for quoted sources), cut to its first two sentences; empty without a summary.
std::string brief(const AnalysisReport& report);
// The brief as the verdict card shows it: only when there are no news claims (else the evidence
// section shows it above the claims).
std::string cardBrief(const AnalysisReport& report);

// The line under the reasons: a reminder that the pick is an AI call, with the record of graded
// bet calls once there is one.
std::string callRecordLine(const TrackRecord& record);

// The lead outcome's move over the seven days before the analysis, from the price history.
struct WeekMove {
    double change = 0;  // the analysed price minus the price then
    double from = 0;
    TimePoint at;
    friend bool operator==(const WeekMove&, const WeekMove&) = default;
};

struct FactLine {
    std::string icon;  // a symbol name of the icon map
    std::string text;
    friend bool operator==(const FactLine&, const FactLine&) = default;
};
// Up to four lines, each under its own condition: one outcome of an exclusive set, the crypto spot
// price, the rough guide from past swings, and a seven-day move of 10 points or more. `locale` is
// the ICU locale money is written in.
std::vector<FactLine> factLines(const AnalysisReport& report, const std::optional<WeekMove>& weekMove,
                                const std::string& leadName, std::string_view locale);

}  // namespace ondrika::AnswerView
