#include "core/analysis/bet_call.h"

#include <algorithm>
#include <cmath>

#include <fmt/printf.h>

#include "core/analysis/analysis_report.h"
#include "core/analysis/verdict.h"
#include "core/util/text.h"
#include "core/util/tolerance.h"

namespace ondrika {
namespace {

// The first news claim that points to `outcome` (0 or 1) of a two-outcome market.
const AIJudgement::Claim* firstClaimToward(const AnalysisReport& report, const std::vector<AIJudgement::Claim>& claims,
                                           std::int64_t outcome) {
    for (const auto& claim : claims) {
        const auto toward = report.judgement->favours(claim, 2);
        if (toward && static_cast<std::int64_t>(*toward) == outcome) return &claim;
    }
    return nullptr;
}

std::string trimmed(std::string_view text, std::string_view blanks) {
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(blanks);
    return std::string(text.substr(first, last - first + 1));
}

}  // namespace

std::string BetCall::title() const { return "Bet " + sideName; }

std::string BetCall::act() const { return sideName + " at " + Verdict::cents(entry); }

double BetCall::returnIfWin() const { return entry > 0 ? (1 - entry) / entry : 0; }

std::string BetCall::odds(double probability) {
    struct Anchor {
        double at;
        const char* phrase;
    };
    static constexpr Anchor anchors[] = {{0.9, "9 times in 10"}, {0.8, "4 times in 5"}, {0.75, "3 times in 4"},
                                         {0.66, "2 times in 3"}, {0.6, "3 times in 5"}, {0.5, "half the time"}};
    const Anchor* nearest = &anchors[0];
    for (const auto& anchor : anchors) {
        if (std::abs(probability - anchor.at) < std::abs(probability - nearest->at)) nearest = &anchor;
    }
    // Plain double distances: 0.7 is 0.0399999... from 0.66 and gets a clause; 0.54 is 0.0400000... from 0.5
    // and does not.
    if (!(std::abs(probability - nearest->at) < 0.04)) return {};
    return std::string(", so it wins about ") + nearest->phrase + " at this price";
}

std::string BetCall::clip(std::string_view text, std::size_t limit) {
    const std::string whole = trimmed(text, " \t\r\n");
    if (Text::graphemeCount(whole) <= limit) return whole;
    return trimmed(Text::graphemePrefix(whole, limit), " \t") + "…";
}

std::optional<BetCall> BetCall::of(const AnalysisReport& report, const Clock& clock) {
    const Market& market = report.market;
    const auto& outcomes = market.outcomes;
    if (outcomes.empty()) return std::nullopt;
    if (report.facts && report.facts->game == MarketFacts::GameState::finished) return std::nullopt;
    const bool twoWay = outcomes.size() == 2;
    const Verdict verdict = Verdict::of(report, clock);

    // A stored report may carry a pick for an outcome its market does not have; such a pick is ignored.
    const EdgeEngine::Pick* pick =
        report.pick && EdgeEngine::pickedOutcome(market, *report.pick) ? &*report.pick : nullptr;

    BetCall call;
    double lean = 0;
    if (pick) {
        call.side = pick->outcomeIndex;
        call.basis = Basis::edge;
    } else if (verdict.kind == Verdict::Kind::newsLeans && twoWay) {
        call.side = verdict.title.find("leans against") != std::string::npos ? 1 : 0;
        call.basis = Basis::news;
        lean = verdict.leanPoints / 100;
    } else {
        const auto highest = std::max_element(outcomes.begin(), outcomes.end(),
                                              [](const Outcome& a, const Outcome& b) { return a.price < b.price; });
        call.side = highest - outcomes.begin();  // max_element keeps the first of equal prices
        call.basis = Basis::price;
    }
    const Outcome& outcome = outcomes[static_cast<std::size_t>(call.side)];
    call.sideName = outcome.name;
    const double p = outcome.price;

    if (pick) call.entry = pick->price;
    else if (twoWay) call.entry = Verdict::cost(market, call.side);
    else call.entry = std::max(p, 0.01);

    double chance = p;
    if (call.basis == Basis::news) chance = p + lean;
    if (call.basis == Basis::edge) chance = pick->fair;
    call.chance = std::min(std::max(chance, 0.01), 0.99);

    const Verdict::Directions directions = Verdict::claimDirections(report);
    const std::int64_t quotesFor = call.side == 0 ? directions.up : directions.down;
    const std::int64_t quotesAgainst = call.side == 0 ? directions.down : directions.up;
    const auto claims = Verdict::newsClaims(report);

    // Reasons.
    switch (call.basis) {
        case Basis::edge:
            call.why.push_back(fmt::sprintf(
                "%s is priced about %.0f points below its fair value, enough to clear the fee and the spread.",
                call.sideName, pick->edge * 100));
            break;
        case Basis::news:
            call.why.push_back(fmt::sprintf("The news makes %s look more likely than its %s price: closer to %s.",
                                            call.sideName, Verdict::pct(p), Verdict::pct(call.chance)));
            break;
        case Basis::price:
            call.why.push_back("The market rates " + call.sideName + " the most likely result at " + Verdict::pct(p) +
                               odds(p) + ".");
            break;
    }
    if (quotesFor >= 1 && twoWay) {
        call.why.push_back(Verdict::plural(quotesFor, "quote", "quotes") + " from the news " +
                           (quotesFor == 1 ? "points" : "point") + " to " + call.sideName +
                           (quotesAgainst >= 1 ? ", " + std::to_string(quotesAgainst) + " the other way." : "."));
        if (const auto* claim = firstClaimToward(report, claims, call.side)) {
            call.why.push_back("“" + clip(claim->quote, 160) + "”");
        }
    }
    if (report.facts && report.facts->move24h) {
        const double m = *report.facts->move24h;
        if (Tolerance::atLeast(std::abs(m), 0.03) && (call.side == 0 ? m > 0 : m < 0)) {
            call.why.push_back(fmt::sprintf("Its price has risen %.0f points in the last day.", std::abs(m) * 100));
        }
    }

    // Risks; the serious ones lower the confidence.
    int serious = 0;
    call.risks.push_back("It loses about " + Verdict::pct(1 - call.chance) +
                         " of the time at this price, and then you lose the " + Verdict::cents(call.entry) +
                         " a share you paid.");
    if (quotesAgainst >= 1 && twoWay && !claims.empty()) {
        if (const auto* claim = firstClaimToward(report, claims, 1 - call.side)) {
            call.risks.push_back("Against it: “" + clip(claim->quote, 160) + "”");
        }
    }
    if (report.fair.vetoReason) {
        call.risks.push_back(*report.fair.vetoReason);
        ++serious;
    }
    if (verdict.kind == Verdict::Kind::tooCostly) {
        call.risks.push_back(verdict.reason);
        ++serious;
    }
    if (verdict.isLive) {
        call.risks.push_back(
            "The game is live: the price moves with the score, and news from before kick-off no longer applies.");
        ++serious;
    }
    if (const auto move = Verdict::sharpMove(report); move && (call.side == 0 ? move->change < 0 : move->change > 0)) {
        call.risks.push_back(move->text + " Find out why before you bet.");
        ++serious;
    }
    if (Verdict::thinNews(report) || !report.judgement) {
        call.risks.push_back("Little news to go on, so this call rests mostly on the price.");
    }
    if (Tolerance::atLeast(call.entry, 0.9)) {
        call.risks.push_back(fmt::sprintf("Small payout: you win %.0f¢ for every %s risked.", (1 - call.entry) * 100,
                                          Verdict::cents(call.entry)));
    }
    if (const auto seconds = market.timeToResolution(report.createdAt); seconds && *seconds > 5184000) {
        call.risks.push_back("It settles in " + std::to_string(static_cast<std::int64_t>(*seconds / 86400)) +
                             " days, so your money is tied up until then.");
    }

    int score = 0;
    if (Tolerance::atLeast(call.chance, 0.75)) score = 2;
    else if (pick || Tolerance::atLeast(call.chance, 0.6)) score = 1;
    if (quotesFor < quotesAgainst && twoWay) --score;
    score -= serious;
    call.confidence = score > 1 ? Confidence::high : score == 1 ? Confidence::medium : Confidence::low;
    return call;
}

namespace BetCallInfo {

const char* label(BetCall::Confidence confidence) {
    switch (confidence) {
        case BetCall::Confidence::low: return "Low";
        case BetCall::Confidence::medium: return "Medium";
        case BetCall::Confidence::high: return "High";
    }
    return "Low";
}

std::optional<BetCall::Confidence> confidenceFromRaw(std::int64_t raw) {
    if (raw < 0 || raw > 2) return std::nullopt;
    return static_cast<BetCall::Confidence>(raw);
}

std::optional<BetCall::Basis> basisFromRaw(std::int64_t raw) {
    if (raw < 0 || raw > 2) return std::nullopt;
    return static_cast<BetCall::Basis>(raw);
}

}  // namespace BetCallInfo
}  // namespace ondrika
