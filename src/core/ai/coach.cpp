#include "core/ai/coach.h"

#include <fmt/printf.h>

#include "core/ai/analysis_context.h"
#include "core/ai/analyst_prompt.h"
#include "core/ai/claim_verifier.h"
#include "core/analysis/verdict.h"
#include "core/evidence/ai_error.h"

namespace ondrika::Coach {

const char* const instructions =
    "You are Ondrika's analyst, answering a follow-up question about one prediction market you already analysed. "
    "Use ONLY the numbered sources below. Source 0 is Ondrika's own analysis (prices, fair value, fees, rules "
    "check); the others are the market rules and news. Every point must copy an exact quote (5-25 words) from the "
    "source it cites. Questions about why Ondrika gave its answer are in scope: answer them from source 0, and when "
    "source 0 answers the question set outOfScope false and don't say information is missing. Be specific to THIS "
    "market: name the events, people, numbers and dates in the sources. When asked what would change the answer, "
    "give concrete triggers: what event in the rules would resolve it, what news would move the price, and the "
    "break-even chances from source 0 (above which each side is worth buying). Don't explain Ondrika's testing "
    "method unless asked, and never repeat a sentence. If the sources can't answer the question, set outOfScope "
    "true and say what would be needed. Never give financial advice beyond the analysis, never invent facts, never "
    "promise outcomes. Reply with JSON only.";

namespace {

constexpr std::size_t kHistoryTurns = 4;

// How many of the judgement's claims count for the first outcome and how many against it.
struct ClaimCounts {
    int supporting = 0;
    int against = 0;
};

ClaimCounts countClaims(const AIJudgement& judgement, std::size_t outcomeCount) {
    using Stance = AIJudgement::Stance;
    const std::int64_t reference = judgement.stanceReference();
    const bool twoSided = outcomeCount == 2;
    ClaimCounts counts;
    for (const auto& claim : judgement.claims) {
        if ((claim.stance == Stance::supports && reference == 1) ||
            (claim.stance == Stance::opposes && twoSided && reference == 2)) {
            ++counts.supporting;
        } else if ((claim.stance == Stance::supports && reference != 1) ||
                   (claim.stance == Stance::opposes && reference == 1)) {
            ++counts.against;
        }
    }
    return counts;
}

}  // namespace

Source engineSource(const AnalysisReport& report, const Clock& clock) {
    const Market& market = report.market;
    const bool hasOutcome = !market.outcomes.empty();
    const std::string first = hasOutcome ? market.outcomes.front().name : std::string("outcome 1");
    const double firstPrice = hasOutcome ? market.outcomes.front().price : 0;
    const double firstFair = report.fair.probabilities.empty() ? 0 : report.fair.probabilities.front();

    std::vector<std::string> sentences;
    sentences.push_back(fmt::sprintf("The market price of %s is %.1f%%.", first, firstPrice * 100));
    sentences.push_back(fmt::sprintf("Ondrika's fair value for %s is %.1f%%.", first, firstFair * 100));
    if (report.pick) {
        sentences.push_back(fmt::sprintf("Ondrika suggests buying %s at %.1f cents including fees, an edge of %.1f points.",
                                         report.pick->outcomeName, report.pick->price * 100, report.pick->edge * 100));
    } else {
        sentences.push_back("No side has a proven edge after fees, so Ondrika does not suggest a bet.");
    }
    const Verdict verdict = Verdict::of(report, clock);
    sentences.push_back("Ondrika's verdict: " + verdict.title + " " + verdict.reason);
    if (market.outcomes.size() == 2 && market.venue != Venue::other) {
        for (std::int64_t side = 0; side < 2; ++side) {
            const std::string& name = market.outcomes[static_cast<std::size_t>(side)].name;
            const double cost = Verdict::cost(market, side) * 100;
            sentences.push_back(fmt::sprintf(
                "%s costs %.1f cents a share all-in, so buying %s only pays off for someone who believes %s has more "
                "than a %.1f%% chance.",
                name, cost, name, name, cost));
        }
    }
    if (report.judgement) {
        const ClaimCounts counts = countClaims(*report.judgement, market.outcomes.size());
        sentences.push_back("Of the quoted points, " + std::to_string(counts.supporting) + " support " + first +
                            " and " + std::to_string(counts.against) + " go against it.");
    }
    if (market.takerFeeRate && *market.takerFeeRate > 0) {
        sentences.push_back(fmt::sprintf(
            "The taker fee rate on this market is %.0f%% times price times one minus price, per share.",
            *market.takerFeeRate * 100));
    }
    for (const FairStep& step : report.fair.steps) {
        if (step.label == "Market price") continue;
        std::string sentence = step.label + " is " +
                               (step.applied ? "applied"
                                             : "shown but not applied because it has not been proven to beat the market");
        if (step.note) sentence += " (" + *step.note + ")";
        sentences.push_back(sentence + ".");
    }
    sentences.push_back(
        "Ondrika only changes a market's price with signals that beat the market on past markets it never trained "
        "on; otherwise it trusts the price.");
    if (report.fair.vetoReason) sentences.push_back("Ondrika vetoed the pick: " + *report.fair.vetoReason);
    if (report.decisions && report.decisions->news) {
        sentences.push_back(fmt::sprintf(
            "The AI judged the news makes %s more likely with probability %.0f%% and less likely with probability "
            "%.0f%%.",
            first, report.decisions->news->more * 100, report.decisions->news->less * 100));
    }

    std::string text;
    for (const auto& sentence : sentences) {
        if (!text.empty()) text += ' ';
        text += sentence;
    }
    return Source{0, Source::Kind::page, "Ondrika analysis", std::move(text), std::nullopt, std::nullopt};
}

Prompt prompt(const AnalysisReport& report, const std::vector<CoachTurn>& history, const std::string& question,
              const Clock& clock) {
    Prompt result;
    result.sources.push_back(engineSource(report, clock));
    result.sources.insert(result.sources.end(), report.sources.begin(), report.sources.end());

    AnalysisContext context;
    context.market = report.market;
    context.sources = result.sources;
    context.signals = report.signals;
    context.now = report.createdAt;
    std::string text = AnalystPrompt::context(context, false);

    // The last four turns take their places whether or not they were answered.
    const std::size_t start = history.size() > kHistoryTurns ? history.size() - kHistoryTurns : 0;
    std::string earlier;
    for (std::size_t i = start; i < history.size(); ++i) {
        if (!history[i].answer) continue;
        if (!earlier.empty()) earlier += '\n';
        earlier += "Q: " + history[i].question + "\nA: " + history[i].answer->answer;
    }
    if (!earlier.empty()) text += "\n\nEARLIER IN THIS CONVERSATION:\n" + earlier;
    text += "\n\nQUESTION: " + question + "\nReturn JSON: {answer, points [{text, stance, sourceID, quote}], outOfScope}.";
    result.user = std::move(text);
    return result;
}

Json schema() {
    return Json{
        {"type", "object"},
        {"additionalProperties", false},
        {"required", Json::array({"answer", "points", "outOfScope"})},
        {"properties",
         {{"answer", {{"type", "string"}, {"description", "2-5 plain sentences for a beginner."}}},
          {"points", {{"type", "array"}, {"items", AnalystPrompt::claimSchema()}}},
          {"outOfScope", {{"type", "boolean"}}}}},
    };
}

CoachAnswer parse(std::string_view reply) {
    const std::string_view object = AnalystPrompt::objectText(reply);
    CoachAnswer answer;
    try {
        const JsonDocument document = json::parse(object);
        const JsonView root = document.root();
        if (!root.isObject()) throw DecodeError("", "Expected object");
        answer.answer = json::optionalString(root, "answer").value_or("");
        for (const auto& entry : AnalystPrompt::claimEntries(root, "points")) {
            if (!entry.text || entry.text->empty() || !entry.sourceID.value) continue;
            answer.points.push_back({*entry.text, *entry.sourceID.value, entry.quote.value_or("")});
        }
        answer.outOfScope = json::optionalBool(root, "outOfScope").value_or(false);
    } catch (const DecodeError&) {
        throw AIError::badResponse(std::string(reply));
    }
    return answer;
}

CoachAnswer ask(const std::string& question, const AnalysisReport& report, const std::vector<CoachTurn>& history,
                const TextModel& model, const CancelToken& cancel, const Clock& clock) {
    const Prompt asked = prompt(report, history, question, clock);
    CoachAnswer answer = parse(model.complete(instructions, asked.user, schema(), cancel));
    const auto parsed = static_cast<std::int64_t>(answer.points.size());
    std::erase_if(answer.points, [&](const CoachAnswer::Point& point) {
        const AIJudgement::Claim claim{point.text, AIJudgement::Stance::neutral, point.sourceID, point.quote};
        return !ClaimVerifier::isSupported(claim, asked.sources);
    });
    answer.droppedPoints = parsed - static_cast<std::int64_t>(answer.points.size());
    return answer;
}

}  // namespace ondrika::Coach
