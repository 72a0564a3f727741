#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/presenters/report/report_tint.h"
#include "core/analysis/analysis_report.h"

// What the sources say: the AI's news claims grouped by the outcome each favours, the tally above
// the groups, the quotes button and the notes below them, and the source chip of each claim.
namespace ondrika::AnswerView {

struct ClaimGroup {
    std::string label;
    std::vector<AIJudgement::Claim> claims;  // never empty
    ReportTint tint = ReportTint::faint;
    friend bool operator==(const ClaimGroup&, const ClaimGroup&) = default;
};
// The groups of the report's news claims in display order. On a two-outcome market: for the
// first, for the second, context; otherwise for and against the reference outcome (named
// `leadName` when it lies outside the market), and context. Empty groups are left out.
std::vector<ClaimGroup> claimGroups(const AnalysisReport& report, const std::string& leadName);

// The tally's segment widths in a bar `width` wide: each the larger of 6 and its share of the
// width left after the 2-point gaps.
std::vector<double> tallyWidths(const std::vector<std::int64_t>& counts, double width);

// The claims out of sight while each group shows only its first.
std::int64_t hiddenCount(std::size_t newsClaims, std::size_t groups);
// "Show all 5 quotes" / "Show fewer quotes".
std::string quotesTitle(std::size_t newsClaims, bool showingAll);
// "2 counted as context only: they report odds, ..."; none without such claims.
std::optional<std::string> contextOnlyNote(const std::optional<std::int64_t>& contextOnly);
// "3 removed: quote not found in the source"; none when nothing was removed.
std::optional<std::string> droppedNote(std::int64_t dropped);

// The chip of a cited source: its number, its title ("Resolution rules" for the rules) and its
// address when it is an http or https one.
struct SourceChip {
    std::int64_t number = 0;
    std::string title;
    std::optional<std::string> url;
    friend bool operator==(const SourceChip&, const SourceChip&) = default;
};
std::optional<SourceChip> sourceChip(const std::vector<Source>& sources, std::int64_t sourceID);

}  // namespace ondrika::AnswerView
