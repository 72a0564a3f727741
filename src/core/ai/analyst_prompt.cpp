#include "core/ai/analyst_prompt.h"

#include <cmath>
#include <vector>

#include <fmt/format.h>
#include <fmt/printf.h>

#include "core/util/dates.h"
#include "core/util/text.h"

namespace ondrika::AnalystPrompt {
namespace {

constexpr std::size_t kMaxSources = 14, kMaxSourcesCompact = 6;
constexpr std::size_t kRulesCut = 3500, kRulesCutCompact = 700;
constexpr std::size_t kTextCut = 1500, kTextCutCompact = 300;

// "2026-03-01": the UTC calendar day.
std::string fullDate(TimePoint time) {
    const std::string stamp = DateParsing::formatISO8601(time);
    return stamp.substr(0, stamp.find('T'));
}

// "2026-03-01T08:00:00Z": UTC, whole seconds.
std::string dateTime(TimePoint time) { return DateParsing::formatISO8601(time); }

std::string firstName(const Market& market) {
    return market.outcomes.empty() ? std::string("outcome 1") : market.outcomes.front().name;
}

Json stringProperty() { return Json{{"type", "string"}}; }

Json enumProperty(std::initializer_list<const char*> words) {
    Json list = Json::array();
    for (const char* word : words) list.push_back(word);
    return Json{{"type", "string"}, {"enum", list}};
}

std::string gameLine(const MarketFacts& facts) {
    const std::string start = dateTime(*facts.startsAt);
    switch (facts.game.value_or(MarketFacts::GameState::upcoming)) {
        case MarketFacts::GameState::live: {
            std::string line = "The game started at " + start + " and is being played now";
            if (const auto score = facts.scoreText()) line += " (live score: " + *score + ")";
            return line + ". The price moves with the game; news from before the start is out of date.";
        }
        case MarketFacts::GameState::finished:
            return "The game started at " + start + " and has finished; the market is waiting to settle.";
        case MarketFacts::GameState::upcoming:
            break;
    }
    return "The game starts at " + start + ".";
}

std::string spotLine(const SpotPrice& spot) {
    std::string line = fmt::sprintf("%s spot price now: $%.2f (%s, %s).", spot.name, spot.price, spot.source,
                                    dateTime(spot.at));
    if (spot.wanted) line += " (The rules settle on " + *spot.wanted + ", which didn't answer, so this is a stand-in.)";
    if (spot.strike) {
        const double strike = *spot.strike;
        line += fmt::sprintf(" The line in the question is $%.2f, %.1f%% %s the spot price.", strike,
                             std::abs(strike - spot.price) / spot.price * 100, strike >= spot.price ? "above" : "below");
    }
    return line;
}

std::string sourceLine(const Source& source, bool compact) {
    const std::size_t cut = source.kind == Source::Kind::rules ? (compact ? kRulesCutCompact : kRulesCut)
                                                               : (compact ? kTextCutCompact : kTextCut);
    const std::string date = source.publishedAt ? fmt::format(" ({})", fullDate(*source.publishedAt)) : "";
    return fmt::format("[{}] {}{}: {}", source.id, source.title, date, Text::graphemePrefix(source.text, cut));
}

}  // namespace

const char* const instructions =
    R"(You are a careful research assistant for prediction-market traders. )"
    R"(You do NOT estimate probabilities; a separate quantitative engine does that. Your job: )"
    R"(read the numbered sources, report only what they actually say, and judge whether the evidence leans toward one outcome compared with the current price. )"
    R"(Every claim must copy an exact quote (5-25 words) from the source it cites; )"
    R"(claims you cannot support with a quote must be left out. )"
    R"(A claim's stance is always about outcome 1: )"
    R"("supports" if the quote makes outcome 1 more likely, "opposes" if it makes outcome 1 less likely. )"
    R"(Claims must come from the news sources, not the resolution rules. )"
    R"(Do not restate the market's own prices in the summary; the app shows them. )"
    R"(If the sources are thin or old, say so and use leanStrength "none". )"
    R"(Check the resolution rules for ambiguity, early-resolution clauses, unusual data sources or deadlines a trader could misread. )"
    R"(Only put a rule in rulesNotes, and only raise rulesRisk above "low", when it is a specific trap or ambiguity; )"
    R"(simply restating clear rules is not a risk and belongs nowhere. )"
    R"(Never invent facts, dates or numbers. Reply with JSON only.)";

Json claimSchema() {
    return Json{
        {"type", "object"},
        {"additionalProperties", false},
        {"required", {"text", "stance", "sourceID", "quote"}},
        {"properties",
         {{"text", stringProperty()},
          {"stance", enumProperty({"supports", "opposes", "neutral"})},
          {"sourceID", Json{{"type", "integer"}}},
          {"quote", stringProperty()}}},
    };
}

Json schema(std::size_t outcomeCount) {
    Json strengths = Json::array();
    for (const auto strength : AIJudgement::allStrengths) strengths.push_back(rawValue(strength));
    return Json{
        {"type", "object"},
        {"additionalProperties", false},
        {"required",
         {"summary", "leanOutcome", "leanStrength", "newsMaterial", "claims", "rulesRisk", "rulesNotes",
          "evidenceQuality"}},
        {"properties",
         {{"summary", {{"type", "string"}, {"description", "2-4 plain sentences. Only facts from the sources."}}},
          {"leanOutcome",
           {{"type", "integer"},
            {"description",
             fmt::format("1-{} = outcome the evidence favours versus its price; 0 = none.", outcomeCount)}}},
          {"leanStrength", {{"type", "string"}, {"enum", strengths}}},
          {"newsMaterial", {{"type", "boolean"}}},
          {"claims", {{"type", "array"}, {"items", claimSchema()}}},
          {"rulesRisk", enumProperty({"low", "medium", "high"})},
          {"rulesNotes", {{"type", "array"}, {"items", claimSchema()}}},
          {"evidenceQuality", enumProperty({"low", "medium", "high"})}}},
    };
}

std::string priceLine(const Market& market) {
    std::string line;
    for (const Outcome& outcome : market.outcomes) {
        if (!line.empty()) line += ", ";
        const double percent = outcome.price * 100;
        line += outcome.name + " is " + fmt::sprintf(percent > 90 || percent < 10 ? "%.1f%%" : "%.0f%%", percent);
    }
    return line;
}

std::string footer(std::size_t outcomeCount, std::string_view first) {
    return fmt::format(
        "Return JSON with keys: summary, leanOutcome (0-{0}), leanStrength (none|slight|moderate|strong), "
        "newsMaterial (bool), claims [{{text, stance (supports|opposes|neutral, ALWAYS about outcome 1 \"{1}\": "
        "supports = makes \"{1}\" more likely, opposes = makes \"{1}\" less likely, whatever leanOutcome is), "
        "sourceID (a news source, never the rules), quote}}], rulesRisk (low|medium|high), rulesNotes [same shape, "
        "citing the rules], evidenceQuality (low|medium|high).",
        outcomeCount, first);
}

std::string context(const AnalysisContext& ctx, bool compact) {
    const Market& market = ctx.market;
    const std::optional<MarketFacts>& facts = ctx.facts;
    const std::string first = firstName(market);
    std::vector<std::string> lines;

    lines.push_back("Today: " + fullDate(ctx.now));
    lines.push_back(std::string("Venue: ") + VenueInfo::displayName(market.venue));
    lines.push_back("Question: " + market.question);
    if (market.endDate) lines.push_back("Closes: " + fullDate(*market.endDate));
    lines.push_back("Outcomes and current prices (price = market-implied probability):");
    for (std::size_t i = 0; i < market.outcomes.size(); ++i) {
        lines.push_back(fmt::sprintf("  %d. %s: %.3f", i + 1, market.outcomes[i].name, market.outcomes[i].price));
    }
    lines.push_back("Current prices: " + priceLine(market) + ".");
    if (market.outcomes.size() == 2 && Text::lowercase(market.outcomes.front().name) == "yes") {
        lines.push_back("\"Yes\" means the answer to the question is yes: " + market.question);
    }
    const double move = facts && facts->move24h ? *facts->move24h : ctx.signals.momentum;
    lines.push_back(fmt::sprintf("24h price move of outcome 1 (%s): %+.3f", first, move));
    if (facts && facts->move7d) {
        lines.push_back(fmt::sprintf("7-day price move of outcome 1 (%s): %+.3f", first, *facts->move7d));
    }
    if (facts && facts->high24h && facts->low24h) {
        lines.push_back(fmt::sprintf("%s over the last 24 hours: high %.3f, low %.3f, now %.3f.", first,
                                     *facts->high24h, *facts->low24h, market.leadPrice()));
        if (facts->burstFrom && facts->burstTo && std::abs(*facts->burstFrom - *facts->burstTo) >= 0.05 &&
            facts->burstStart && facts->burstEnd) {
            lines.push_back(fmt::sprintf("Its biggest move within 6 hours: from %.3f at %s to %.3f at %s.",
                                         *facts->burstFrom, dateTime(*facts->burstStart), *facts->burstTo,
                                         dateTime(*facts->burstEnd)));
        }
    }
    if (std::abs(move) >= 0.1 || (facts && facts->sharpMove())) {
        lines.push_back(first + " moved sharply in the last 24 hours. Say which source published since the move began "
                                "explains it; if none does, say plainly that no story found explains the move. A "
                                "story from before the move can't explain it.");
    }
    lines.push_back("Headlines about odds, bets, betting lines, picks, or a coin's old price levels are not evidence "
                    "for either side: give them stance neutral.");
    if (facts && facts->startsAt) lines.push_back(gameLine(*facts));
    if (facts && facts->spot) lines.push_back(spotLine(*facts->spot));
    lines.push_back("If the price has already moved the way a story points, that story is probably priced in.");
    lines.push_back("");
    lines.push_back("SOURCES (cite by number, quote exactly):");
    if (ctx.sources.empty()) {
        lines.push_back("(no sources available)");
    } else {
        const std::size_t shown = std::min(ctx.sources.size(), compact ? kMaxSourcesCompact : kMaxSources);
        for (std::size_t i = 0; i < shown; ++i) lines.push_back(sourceLine(ctx.sources[i], compact));
    }

    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += '\n';
        text += lines[i];
    }
    return text;
}

std::string build(const AnalysisContext& ctx, bool compact) {
    return context(ctx, compact) + "\n\n" + footer(ctx.market.outcomes.size(), firstName(ctx.market));
}

}  // namespace ondrika::AnalystPrompt
