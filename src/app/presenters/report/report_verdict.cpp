/*
 * Works out what a report leads with and words the sentences around its verdict. lead settles
 * which outcome counts, and its name can then be handed to factLines for the weekly move. brief
 * runs the AI's summary through the claim verifier before shortening it, and cardBrief decides
 * whether that text belongs on the card. factLines tests the optional data and then calls the two
 * private helpers, one of which relies on those tests. Prices, chances and returns are held as
 * fractions and multiplied by 100 only when written out.
 */
#include "app/presenters/report/report_verdict.h"

#include <cmath>
#include <set>

#include <fmt/printf.h>

#include "app/state/fmt.h"
#include "core/ai/claim_verifier.h"
#include "core/util/date_text.h"
#include "core/util/text.h"
#include "core/util/tolerance.h"

namespace ondrika::AnswerView {

Lead lead(const AnalysisReport& report, const std::optional<BetCall>& call) {
    Lead out;
    if (report.pick) {
        out.index = report.pick->outcomeIndex;
    } else if (call) {
        out.index = call->side;
    }
    const auto& outcomes = report.market.outcomes;
    // An index outside the outcomes leaves the default name and price in place, but the index
    // itself is returned unchanged, so callers must check it before using it on a list.
    const bool inside = out.index >= 0 && static_cast<std::size_t>(out.index) < outcomes.size();
    if (inside) {
        out.name = outcomes[static_cast<std::size_t>(out.index)].name;
        out.marketP = outcomes[static_cast<std::size_t>(out.index)].price;
    }
    const auto& fair = report.fair.probabilities;
    // The fair values are checked against their own size, as the list may be shorter than the
    // outcomes. The fallback needs marketP, so this has to follow the block above; with no fair
    // values the two figures are equal and show no edge.
    out.fairP = out.index >= 0 && static_cast<std::size_t>(out.index) < fair.size()
                    ? fair[static_cast<std::size_t>(out.index)]
                    : out.marketP;
    return out;
}

ReportTint verdictTint(Verdict::Kind kind, std::optional<BetCall::Confidence> confidence) {
    // These two kinds are warnings and keep their colour however sure the call is: high confidence
    // gives yellow when too costly, but mint when the verdict is fair.
    if (confidence && kind != Verdict::Kind::rulesTrap && kind != Verdict::Kind::tooCostly) {
        switch (*confidence) {
        case BetCall::Confidence::low: return ReportTint::paper;
        case BetCall::Confidence::medium: return ReportTint::lilac;
        case BetCall::Confidence::high: return ReportTint::mint;
        }
    }
    switch (kind) {
    case Verdict::Kind::buy: return ReportTint::mint;
    case Verdict::Kind::rulesTrap: return ReportTint::pink;
    case Verdict::Kind::tooCostly: return ReportTint::yellow;
    case Verdict::Kind::newsLeans: return ReportTint::lilac;
    case Verdict::Kind::thinEvidence: return ReportTint::paper;
    case Verdict::Kind::fair: return ReportTint::lavender;
    }
    return ReportTint::lavender;
}

std::string payoffLine(double entry) {
    // The gain is the profit over the stake, from the price alone: an entry of 0.40 gives 0.60 /
    // 0.40, so +150%. An entry of 0 or less shows 0 instead of dividing by it.
    const double gain = entry > 0 ? (1 - entry) / entry * 100 : 0;
    return fmt::sprintf("at %s a share · pays $1 if it wins · +%.0f%% on your stake", Verdict::cents(entry), gain);
}

std::string brief(const AnalysisReport& report) {
    if (!report.judgement || report.judgement->summary.empty()) return {};
    std::set<std::int64_t> quoted;
    for (const auto& claim : Verdict::newsClaims(report)) quoted.insert(claim.sourceID);
    // The whole summary is checked before it is split, so the two sentences are counted in the
    // checked text and not in the AI's original.
    const std::string checked =
        ClaimVerifier::checkedSummary(report.judgement->summary, report.market, report.sources, quoted);
    std::string out;
    int kept = 0;
    for (const auto& sentence : Text::sentences(checked)) {
        const std::string trimmed = Text::trim(sentence);
        // A blank piece is skipped before counting, so it doesn't use up one of the two places.
        if (trimmed.empty()) continue;
        if (kept == 1) out += ' ';
        out += trimmed;
        if (++kept == 2) break;
    }
    return out;
}

std::string cardBrief(const AnalysisReport& report) {
    return Verdict::newsClaims(report).empty() ? brief(report) : std::string();
}

std::string callRecordLine(const TrackRecord& record) {
    // Without a graded call there is no record to quote, so the text explains where one will
    // appear instead of showing 0 of 0.
    if (record.calls < 1) {
        return "Ondrika's pick is an AI call, not a guarantee. Not financial advice. Every pick is graded when its "
               "market settles: your record shows in Track record.";
    }
    return "Ondrika's pick is an AI call, not a guarantee. Not financial advice. Picks graded so far on this "
           "computer: " +
           Fmt::number(static_cast<double>(record.callWins), 0) + " of " +
           Fmt::number(static_cast<double>(record.calls), 0) + " won (" + Fmt::signedNumber(record.callROI * 100, 0) +
           "% per $1 staked).";
}

namespace {

std::string spotLine(const SpotPrice& spot, std::string_view locale) {
    std::string text = spot.name + " was at " + Fmt::usd(spot.price, locale) + " when analysed (" + spot.source +
                       ", " + DateText::shortTime(spot.at) + ").";
    // `wanted` names the price source the rules settle on; the figure shown comes from the
    // substitute in `source`, and the reader is told so.
    if (spot.wanted) {
        text += " The rules settle on " + *spot.wanted + ", which didn't answer, so this is " + spot.source +
                "'s price.";
    }
    if (spot.strike) {
        // Without a spot price there is no distance to tell, only the line itself.
        if (spot.price != 0) {
            // The distance is measured from the spot price, not from the line: a line of 105,000
            // with the spot at 100,000 reads 5.0% above, one of 95,000 reads 5.0% below. Equal
            // values read 0.0% above.
            text += fmt::sprintf(" The market's line is %s, %.1f%% %s.", Fmt::usd(*spot.strike, locale),
                                 std::fabs(*spot.strike - spot.price) / spot.price * 100,
                                 *spot.strike >= spot.price ? "above" : "below");
        } else {
            text += " The market's line is " + Fmt::usd(*spot.strike, locale) + ".";
        }
    }
    return text;
}

// Needs strike, roughYes, volatility and the market's end date to be set; they are dereferenced
// here without a test, and factLines checks all four before calling.
std::string roughGuideLine(const SpotPrice& spot, const Market& market, std::string_view locale) {
    const double p = market.outcomes.empty() ? 0 : market.outcomes.front().price;
    const std::string strike = Fmt::usd(*spot.strike, locale);
    // A "touch" line can be met at any moment up to the end, hence "by"; any other kind, or none,
    // is worded as the state at the end.
    const std::string event = spot.roughKind == std::optional<std::string>("touch") ? "touches " + strike + " by"
                                                                                   : "is past " + strike + " at";
    const std::string end = DateText::monthDay(*market.endDate) + ", " + DateText::shortTime(*market.endDate);
    std::string text = fmt::sprintf(
        "Rough guide from past swings: about %s that %s %s %s, if it keeps moving as much as it has over the last "
        "%d days (%.0f%% a year). The market says %s.",
        fmt::sprintf("%.0f%%", *spot.roughYes * 100), spot.name, event, end, spot.volatilityDays.value_or(7),
        *spot.volatility * 100, fmt::sprintf("%.0f%%", p * 100));
    // The wording depends on the gap to the market's price. 42% against 36% differs by 0.06 and
    // gets the short reminder; 55% against 36% differs by 0.19 and gets the reasons not to act on
    // it.
    text += Tolerance::below(std::fabs(*spot.roughYes - p), 0.1)
                ? " It's only a rough guide, and it isn't used in the price."
                : " It ignores news, trends and the swings traders expect next, so it's only a rough guide, not a "
                  "reason to disagree with the price.";
    return text;
}

}  // namespace

std::vector<FactLine> factLines(const AnalysisReport& report, const std::optional<WeekMove>& weekMove,
                                const std::string& leadName, std::string_view locale) {
    std::vector<FactLine> lines;
    const Market& market = report.market;
    // Exclusive must be known to be true; an unset value doesn't count, because the line tells the
    // reader that the other outcomes are separate markets.
    if (market.eventTitle && market.groupLabel && market.exclusive == std::optional<bool>(true) &&
        market.venue != Venue::kalshi) {
        lines.push_back({"scope", "This is one outcome of “" + *market.eventTitle + "”: " + *market.groupLabel +
                                      ". The other outcomes are separate markets with their own prices."});
    }
    if (report.facts && report.facts->spot) {
        const SpotPrice& spot = *report.facts->spot;
        lines.push_back({"bitcoinsign.circle", spotLine(spot, locale)});
        // Guards every optional that roughGuideLine dereferences. If that function comes to need
        // another one, test it here as well.
        if (spot.roughYes && spot.volatility && spot.strike && market.endDate) {
            lines.push_back({"waveform.path.ecg", roughGuideLine(spot, market, locale)});
        }
    }
    // The absolute value lets falls through as well as rises: a change of -0.12 passes and is
    // written as 12 points with its sign.
    if (weekMove && Tolerance::atLeast(std::fabs(weekMove->change), 0.1)) {
        lines.push_back({"chart.line.uptrend.xyaxis",
                         fmt::sprintf("%s has moved %s points in the last 7 days (from %s on %s).", leadName,
                                      Fmt::signedNumber(weekMove->change * 100, 0), fmt::sprintf("%.0f%%", weekMove->from * 100),
                                      DateText::monthDay(weekMove->at))});
    }
    return lines;
}

}  // namespace ondrika::AnswerView
