#include "core/analysis/verdict.h"

#include <algorithm>
#include <cmath>

#include <fmt/printf.h>

#include "core/analysis/analysis_report.h"
#include "core/analysis/limit_idea.h"
#include "core/analysis/verdict_support.h"
#include "core/util/date_text.h"
#include "core/util/json_records.h"
#include "core/util/text.h"
#include "core/util/tolerance.h"

namespace ondrika {
namespace {

using VerdictSupport::firstName;
using VerdictSupport::firstPrice;

// What the news reading (rule 5) gives: a news-lean verdict, a note for the fair verdict, or neither.
struct NewsReading {
    std::optional<Verdict> verdict;
    std::optional<std::string> note;
};

Verdict make(Verdict::Kind kind, std::string title, std::string reason) {
    Verdict verdict;
    verdict.kind = kind;
    verdict.title = std::move(title);
    verdict.reason = std::move(reason);
    return verdict;
}

std::optional<Verdict> gameState(const AnalysisReport& report, const Clock& clock) {
    if (!report.facts || !report.facts->game) return std::nullopt;
    const MarketFacts& facts = *report.facts;
    Verdict verdict;
    if (*facts.game == MarketFacts::GameState::live) {
        std::string reason;
        if (facts.startsAt) reason += " It started " + DateText::relative(*facts.startsAt, clock.now()) + ".";
        if (const auto score = facts.scoreText()) reason += " Live score: " + *score + ".";
        reason +=
            " The price now moves with the game, so news from before the start doesn't apply. Only trade on what "
            "you're watching.";
        verdict = make(Verdict::Kind::thinEvidence, "This game is live.", std::string(Text::trimSpacesAndTabs(reason)));
    } else if (*facts.game == MarketFacts::GameState::finished) {
        verdict = make(Verdict::Kind::thinEvidence, "This game has finished.",
                       "The market is waiting to settle. The price reflects the result, not the news.");
    } else {
        return std::nullopt;
    }
    verdict.isLive = true;
    return verdict;
}

Verdict buy(const EdgeEngine::Pick& pick) {
    Verdict verdict = make(Verdict::Kind::buy, "Buy " + pick.outcomeName + " at " + Verdict::cents(pick.price) + ".",
                           fmt::sprintf("%s looks underpriced by about %.0f points, enough to clear the fee and the spread.",
                                        pick.outcomeName, pick.edge * 100));
    verdict.act = pick.outcomeName + " at " + Verdict::cents(pick.price);
    verdict.leanPoints = pick.edge * 100;
    return verdict;
}

std::optional<Verdict> tooCostly(const AnalysisReport& report) {
    const Market& market = report.market;
    if (market.outcomes.size() != 2 || market.venue == Venue::other) return std::nullopt;
    const double p0 = firstPrice(market);
    const double cost = Verdict::cost(market, 0);
    const double gap = cost - p0;
    if (!(Tolerance::atLeast(gap, 0.05) || (Tolerance::above(p0, 0.02) && Tolerance::atLeast(gap / p0, 0.15)))) {
        return std::nullopt;
    }
    const auto idea = LimitIdea::make(market, 0);
    const std::string limit = idea ? fmt::sprintf(" A limit order at %s would cost %s if a seller takes it.",
                                                  Verdict::cents(idea->price), Verdict::cents(idea->cost))
                                   : std::string();
    return make(Verdict::Kind::tooCostly, "Too costly to trade.",
                fmt::sprintf("%s is priced at %s, but buying it costs %s a share after the spread and fee: %.1f¢ you'd "
                             "have to win back before making anything.%s",
                             firstName(market), Verdict::cents(p0), Verdict::cents(cost), gap * 100, limit));
}

NewsReading newsReading(const AnalysisReport& report) {
    if (!report.decisions || !report.decisions->news || report.decisions->tier == AITier::basic) return {};
    const auto& news = *report.decisions->news;
    const auto& relevance = report.decisions->relevance;
    if (relevance && Tolerance::below(relevance->direct + relevance->partial, 0.5)) return {};
    if (!(Tolerance::atLeast(std::max(news.more, news.less), 0.55) && Tolerance::below(news.same, 0.45))) return {};

    const Market& market = report.market;
    const auto& outcomes = market.outcomes;
    const bool twoWay = outcomes.size() == 2;
    const double p0 = firstPrice(market);

    double shift = 0;
    std::optional<double> face;
    const auto step = std::find_if(report.fair.steps.begin(), report.fair.steps.end(),
                                   [](const FairStep& s) { return s.label.rfind("News evidence", 0) == 0; });
    if (step != report.fair.steps.end()) {
        shift = std::abs(step->lead - p0);
        face = step->lead;
    }

    const bool toward = news.more > news.less;  // a tie counts as against
    std::string name;
    double price = 0;
    if (toward) {
        name = outcomes.empty() ? "Yes" : outcomes[0].name;
        price = outcomes.empty() ? 0 : outcomes[0].price;
    } else if (outcomes.size() >= 2) {
        name = outcomes[1].name;
        price = outcomes[1].price;
    } else {
        name = "No";
        price = 1 - p0;
    }
    const double entry = twoWay ? Verdict::cost(market, toward ? 0 : 1) : price;
    const Verdict::Directions quotes = Verdict::claimDirections(report);

    if (twoWay) {
        if (Tolerance::atLeast(entry, 0.95)) {
            return {std::nullopt, "The news points to " + name + ", but " + name + " already costs " +
                                      Verdict::cents(entry) + " a share. There's almost nothing left to win."};
        }
        if (Tolerance::below(shift, 0.01) || Tolerance::atLeast(entry - price, shift)) {
            return {std::nullopt, fmt::sprintf("The news nudges it towards %s, but by less than the %.1f¢ it costs to "
                                               "trade. Nothing to act on.",
                                               name, std::max(entry - price, 0.0) * 100)};
        }
    }
    if ((toward && quotes.up < quotes.down) || (!toward && quotes.down < quotes.up)) {
        return {std::nullopt,
                "The quotes I found point the other way from the AI's overall reading, so I'm not calling a lean."};
    }
    const double dayMove = report.facts && report.facts->move24h ? *report.facts->move24h : report.signals.momentum;
    const double way = toward ? dayMove : -dayMove;
    const bool bigShift = Tolerance::atLeast(shift, 0.03);
    if ((bigShift && Tolerance::atLeast(way, shift)) || (!bigShift && Tolerance::atLeast(way, 0.03))) {
        return {std::nullopt, fmt::sprintf("The news points to %s, but its price already moved %.0f points that way in "
                                           "the last day. It's likely priced in.",
                                           name, std::abs(dayMove) * 100)};
    }

    const std::string n0 = firstName(market);
    Verdict verdict;
    verdict.kind = Verdict::Kind::newsLeans;
    verdict.leanPoints = shift * 100;
    verdict.title = (toward ? "The news leans " : "The news leans against ") + n0 + ".";
    if (twoWay) verdict.act = name + " at " + Verdict::cents(entry);
    verdict.reason = fmt::sprintf(
        "The sources make %s look %s%s likely than its %.0f%% price.%s%s A lean like this hasn't beaten the market in "
        "testing yet, so it's a lead to check, not a proven edge.",
        n0, bigShift ? "" : "a little ", toward ? "more" : "less", p0 * 100,
        face ? fmt::sprintf(" Taken at face value, the news puts it nearer %.0f%%.", *face * 100) : std::string(),
        verdict.act ? " If you act on it, the side it favours is " + *verdict.act + " a share, fee included."
                    : std::string());
    return {verdict, std::nullopt};
}

std::string thinOpening(const AnalysisReport& report) {
    const auto headlines = std::count_if(report.sources.begin(), report.sources.end(),
                                         [](const Source& s) { return s.kind == Source::Kind::headline; });
    const auto claims = static_cast<std::int64_t>(Verdict::newsClaims(report).size());
    if (headlines == 0) return "I found no recent news on this question";
    if (claims == 0) {
        return "I read " + Verdict::plural(headlines, "headline", "headlines") +
               " and none of them says anything I could quote about this exact question";
    }
    return "Only " + Verdict::plural(claims, "line", "lines") + " from " +
           Verdict::plural(headlines, "headline", "headlines") + " " + (claims == 1 ? "touches" : "touch") +
           " this question, and the evidence is weak";
}

}  // namespace

Verdict Verdict::of(const AnalysisReport& report, const Clock& clock) {
    if (auto live = gameState(report, clock)) return *live;
    if (report.pick) return buy(*report.pick);
    if (report.fair.vetoReason) return make(Kind::rulesTrap, "Read the rules first.", *report.fair.vetoReason);
    if (report.market.feesUnstated) {
        return make(Kind::tooCostly, "Fees unknown.",
                    "Fees apply to this market at a rate the venue did not state, so no edge can be claimed here.");
    }
    if (auto costly = tooCostly(report)) return *costly;
    NewsReading reading = newsReading(report);
    if (reading.verdict) return *reading.verdict;
    if (const auto move = sharpMove(report)) {
        return make(Kind::thinEvidence, move->change > 0 ? "The price just jumped." : "The price just dropped.",
                    move->text + " " + moveNews(report, *move) + " Find out what drove the move before you trade.");
    }
    if (thinNews(report)) {
        return make(Kind::thinEvidence, "Not enough news to go on.",
                    thinOpening(report) +
                        ", so the price is the best guide there is. Skip it unless you know something the market "
                        "doesn't.");
    }
    if (reading.note) return make(Kind::fair, "Fair price. Nothing to do.", *reading.note);
    return make(Kind::fair, "The price looks fair.", fairReason(report));
}

std::string Verdict::shortTag() const {
    switch (kind) {
        case Kind::buy: return "Buy";
        case Kind::rulesTrap: return "Rules risk";
        case Kind::tooCostly: return "Costly";
        case Kind::fair: return "Fair price";
        case Kind::thinEvidence:
            if (isLive) return "Live";
            return title.rfind("The price just", 0) == 0 ? "Big move" : "Thin news";
        case Kind::newsLeans: {
            const bool against = title.find("leans against ") != std::string::npos;
            const std::string marker = against ? "leans against " : "leans ";
            const std::size_t at = title.rfind(marker);
            std::string_view name(title);
            if (at != std::string::npos) name.remove_prefix(at + marker.size());
            const auto trimmable = [](char c) { return c == '.' || c == ' '; };
            while (!name.empty() && trimmable(name.front())) name.remove_prefix(1);
            while (!name.empty() && trimmable(name.back())) name.remove_suffix(1);
            if (name.empty() || name == "Yes") return against ? "Leans No" : "Leans Yes";
            return (against ? "Against " : "Leans ") + std::string(name);
        }
    }
    return "Fair price";
}

namespace VerdictKindInfo {

const char* rawValue(Verdict::Kind kind) {
    switch (kind) {
        case Verdict::Kind::buy: return "buy";
        case Verdict::Kind::rulesTrap: return "rulesTrap";
        case Verdict::Kind::tooCostly: return "tooCostly";
        case Verdict::Kind::newsLeans: return "newsLeans";
        case Verdict::Kind::thinEvidence: return "thinEvidence";
        case Verdict::Kind::fair: return "fair";
    }
    return "fair";
}

std::optional<Verdict::Kind> fromRaw(std::string_view text) {
    return json::caseOf(text, Verdict::allKinds, [](Verdict::Kind kind) { return rawValue(kind); });
}

}  // namespace VerdictKindInfo
}  // namespace ondrika
