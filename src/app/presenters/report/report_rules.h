#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/presenters/report/report_tint.h"
#include "core/analysis/analysis_report.h"
#include "core/facts/rules_check.h"

// The late sections of a report: the rules card, the AI's typed reading (or the note that there
// was none), the working with its sources, and the footer.
namespace ondrika::AnswerView {

// One quoted rule sentence, with the reason it matters when there is one.
struct RuleQuote {
    std::string quote;
    std::optional<std::string> why;
    ReportTint tint = ReportTint::muted;
    friend bool operator==(const RuleQuote&, const RuleQuote&) = default;
};

struct RulesCard {
    enum class State { risky, clear, caution };
    bool shown = false;
    State state = State::clear;
    ReportTint tint = ReportTint::positive;
    std::string icon;
    std::string text;
    std::vector<RuleQuote> quotes;             // the check's notes, then a start-time conflict
    std::vector<AIJudgement::Claim> aiNotes;   // the AI's rule notes, shown in the state's colour
    std::optional<std::string> reportingBased; // the sentence that settles on reporting
    friend bool operator==(const RulesCard&, const RulesCard&) = default;
};
// Runs the rules check and the start-time check on the market's rules and weighs them with the
// AI's reading of the rules. Hidden when there is nothing to say: no AI reading, an unclear check
// without a reporting sentence and no start-time conflict.
RulesCard rulesCard(const AnalysisReport& report);

// The AI's rules risk: from the typed rules question when asked, else the judgement's; `read` is
// false when the AI did not read the rules at all (then the risk is low).
struct AIRulesReading {
    AIJudgement::Level risk = AIJudgement::Level::low;
    bool read = false;
    friend bool operator==(const AIRulesReading&, const AIRulesReading&) = default;
};
AIRulesReading aiRulesReading(const AnalysisReport& report);

struct MeterOption {
    std::string label;
    double probability = 0;
    ReportTint tint = ReportTint::faint;
    friend bool operator==(const MeterOption&, const MeterOption&) = default;
};
struct Meter {
    std::string title;
    std::vector<MeterOption> options;
    std::optional<std::string> muted;  // with a note, the bar is all stroke and the verdict muted
    std::size_t winner = 0;            // the highest probability; the earlier option on a tie
    std::string verdict;               // "Up · unsure", "No change · nothing quoted"
    friend bool operator==(const Meter&, const Meter&) = default;
};
Meter meter(std::string title, std::vector<MeterOption> options, std::optional<std::string> muted);
// "very sure" from 0.85, "fairly sure" from 0.65, "leaning" from 0.5, else "unsure".
std::string confidenceWord(double probability);
// The capsules' widths in a bar `width` wide: each the larger of 3 and its share of width − 4.
std::vector<double> meterWidths(const std::vector<MeterOption>& options, double width);

// "How the AI read it": the line above the meters, the news meter, and the coverage row, which is
// either a sentence (thin news) or a meter.
struct DecisionsPanel {
    std::string intro;
    std::optional<Meter> news;
    std::optional<std::string> coverageText;
    std::optional<Meter> coverage;
    friend bool operator==(const DecisionsPanel&, const DecisionsPanel&) = default;
};
DecisionsPanel decisionsPanel(const AnalysisReport& report, const AIDecisions& decisions);

// The note shown instead of the AI's reading when the report has none.
std::string noAINote(const AnalysisReport& report);
// Why the AI's reading failed, as a few words of a sentence: the first failure, without any
// reply the service sent with it ("HTTP 500" of "HTTP 500: {...}").
std::string aiFailureReason(const std::string& aiError);
// The sentence at the top of a report whose AI reading failed; none when the AI read it or was
// never asked.
std::optional<std::string> aiFailureLine(const AnalysisReport& report);

// "Read 6 headlines, 1 saved page and the rules · 2 articles in full".
std::string sourcesLine(const AnalysisReport& report);

// One step of the fair value as the working shows it.
struct StepRow {
    bool applied = false;
    std::string label;
    std::string note;  // the step's note when applied, else why it was not used
    std::string lead;  // "62%", or "Yes 38%" when the steps' outcome is named
    friend bool operator==(const StepRow&, const StepRow&) = default;
};
// The fair value's steps; their figures are the first outcome's, named `outcome` when given.
std::vector<StepRow> stepRows(const FairEstimate& fair, const std::optional<std::string>& outcome = std::nullopt);

// One numbered source as the working lists it: a link (http or https only) or plain text.
struct SourceRow {
    std::int64_t number = 0;
    std::string text;
    std::optional<std::string> url;
    friend bool operator==(const SourceRow&, const SourceRow&) = default;
};
std::vector<SourceRow> sourceRows(const std::vector<Source>& sources);

// "Claude (your key)  ·  engine 3.2  ·  Dec 1, 2026, 12:00 PM  ·  Not financial advice".
std::string footer(const AnalysisReport& report, std::string_view locale);

}  // namespace ondrika::AnswerView
