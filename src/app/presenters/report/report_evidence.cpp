/*
 * Turns a report's judged news claims into display values: claims sorted into labelled groups, bar
 * widths, button and note texts, and source chips. The functions are free of shared state, so each
 * result depends on its arguments alone. Claims are read through Verdict::newsClaims, and a
 * missing judgement or a source that isn't found gives an empty result instead of an error.
 */
#include "app/presenters/report/report_evidence.h"

#include <algorithm>
#include <numeric>

#include "core/analysis/verdict.h"
#include "core/util/web_address.h"

namespace ondrika::AnswerView {

std::vector<ClaimGroup> claimGroups(const AnalysisReport& report, const std::string& leadName) {
    if (!report.judgement) return {};
    const AIJudgement& judgement = *report.judgement;
    const auto& outcomes = report.market.outcomes;
    std::vector<ClaimGroup> groups;
    // outcomes[0] and outcomes[1] are read on the strength of isBinary alone, so it must hold only
    // for markets with two outcomes.
    if (report.market.isBinary()) {
        groups = {{"For " + outcomes[0].name, {}, ReportTint::positive},
                  {"For " + outcomes[1].name, {}, ReportTint::negative},
                  {"Context", {}, ReportTint::faint}};
        for (const auto& claim : Verdict::newsClaims(report)) {
            // The favoured outcome's index doubles as the group's position; a claim that favours
            // neither goes to position 2, Context.
            const auto favoured = judgement.favours(claim, 2);
            groups[favoured ? *favoured : 2].claims.push_back(claim);
        }
    } else {
        // The reference counts from 1: with five outcomes, 3 names outcomes[2], while 0 or 6 falls
        // back to leadName.
        const std::int64_t reference = judgement.stanceReference();
        const std::string name = reference >= 1 && static_cast<std::size_t>(reference) <= outcomes.size()
                                     ? outcomes[static_cast<std::size_t>(reference - 1)].name
                                     : leadName;
        groups = {{"For " + name, {}, ReportTint::positive},
                  {"Against " + name, {}, ReportTint::negative},
                  {"Context", {}, ReportTint::faint}};
        for (const auto& claim : Verdict::newsClaims(report)) {
            const std::size_t at = claim.stance == AIJudgement::Stance::supports  ? 0
                                   : claim.stance == AIJudgement::Stance::opposes ? 1
                                                                                  : 2;
            groups[at].claims.push_back(claim);
        }
    }
    // Empty groups go only after the filling, because the loops above address the groups by fixed
    // position.
    std::erase_if(groups, [](const ClaimGroup& group) { return group.claims.empty(); });
    return groups;
}

std::vector<double> tallyWidths(const std::vector<std::int64_t>& counts, double width) {
    const double total = static_cast<double>(std::accumulate(counts.begin(), counts.end(), std::int64_t{0}));
    // Counts 3 and 1 in a width of 100 leave 98 after one gap, giving 73.5 and 24.5. A zero count
    // still gets 6, and a zero total skips the division.
    const double room = width - 2.0 * (static_cast<double>(counts.size()) - 1);
    std::vector<double> widths;
    for (const auto count : counts) {
        widths.push_back(std::max(6.0, total > 0 ? room * static_cast<double>(count) / total : 0));
    }
    return widths;
}

std::int64_t hiddenCount(std::size_t newsClaims, std::size_t groups) {
    // Both sizes are made signed before subtracting, so the difference can't wrap around; 5 claims
    // in 3 groups give 2.
    return static_cast<std::int64_t>(newsClaims) - static_cast<std::int64_t>(groups);
}

std::string quotesTitle(std::size_t newsClaims, bool showingAll) {
    return showingAll ? "Show fewer quotes" : "Show all " + std::to_string(newsClaims) + " quotes";
}

std::optional<std::string> contextOnlyNote(const std::optional<std::int64_t>& contextOnly) {
    if (!contextOnly || *contextOnly < 1) return std::nullopt;
    return std::to_string(*contextOnly) + " counted as context only: " +
           (*contextOnly == 1 ? "it reports" : "they report") + " odds, betting lines or an old price, not news";
}

std::optional<std::string> droppedNote(std::int64_t dropped) {
    if (dropped < 1) return std::nullopt;
    return std::to_string(dropped) + " removed: quote not found in the source";
}

std::optional<SourceChip> sourceChip(const std::vector<Source>& sources, std::int64_t sourceID) {
    const auto found = std::find_if(sources.begin(), sources.end(),
                                    [&](const Source& source) { return source.id == sourceID; });
    if (found == sources.end()) return std::nullopt;
    SourceChip chip{found->id, found->kind == Source::Kind::rules ? "Resolution rules" : found->title, std::nullopt};
    // A source whose address fails the check keeps its number and title, just without a link.
    if (found->url && isWebAddress(*found->url)) chip.url = found->url;
    return chip;
}

}  // namespace ondrika::AnswerView
