#include "core/evidence/market_questions.h"

#include <cmath>

namespace ondrika::MarketQuestions {
namespace {

// The price in whole cents, halves away from zero; a price that is not a number reads as 0.
long long wholeCents(double price) {
    const double cents = price * 100;
    if (!std::isfinite(cents)) return 0;
    return std::llround(cents);
}

DecisionQuestion newsQuestion(const Market& market) {
    const std::string name = market.outcomes.empty() ? "outcome 1" : market.outcomes.front().name;
    const std::string cents = std::to_string(market.outcomes.empty() ? 0 : wholeCents(market.outcomes.front().price));
    return DecisionQuestion{
        .id = "news",
        .instructions = "Compared with the current price of " + name + " (" + cents + "\u00A2), do the sources make " +
                        name + " more likely, about the same, or less likely?",
        .options = {{"more", "The sources contain specific, recent facts that make " + name + " more likely than " +
                                 cents + "%"},
                    {"same", "Nothing in the sources clearly changes the odds, or the price already reflects it"},
                    {"less", "The sources contain specific, recent facts that make " + name + " less likely than " +
                                 cents + "%"}},
    };
}

DecisionQuestion rulesQuestion() {
    return DecisionQuestion{
        .id = "rules",
        .instructions = "A careful trader has read these resolution rules. How likely is it that the rules themselves "
                        "(not the event) cause a surprising resolution?",
        .options = {{"none", "Unlikely: the rules name one clear source, time and threshold"},
                    {"minor", "Possible: some wording could be read two ways"},
                    {"serious", "Likely: the rules allow discretion, have conflicting deadlines or an unclear source"}},
    };
}

DecisionQuestion relevanceQuestion() {
    return DecisionQuestion{
        .id = "relevance",
        .instructions = "How well do the sources cover this exact question?",
        .options = {{"direct", "Well: at least one recent source is about this exact event, date and threshold"},
                    {"partial", "Partly: sources are related but about a different date, threshold or event"},
                    {"off", "Not at all: no source is about this question"}},
    };
}

std::optional<Tri> answer(const std::map<std::string, std::vector<double>>& answers, const std::string& id) {
    const auto it = answers.find(id);
    if (it == answers.end() || it->second.size() != 3) return std::nullopt;
    return Tri(it->second[0], it->second[1], it->second[2]);
}

}  // namespace

std::vector<DecisionQuestion> all(const Market& market) {
    return {newsQuestion(market), rulesQuestion(), relevanceQuestion()};
}

AIDecisions assemble(const std::map<std::string, std::vector<double>>& answers, const std::string& engine,
                     AITier tier) {
    AIDecisions decisions;
    decisions.engine = engine;
    decisions.tier = tier;
    if (const auto tri = answer(answers, "news")) decisions.news = AIDecisions::News{tri->a, tri->b, tri->c};
    if (const auto tri = answer(answers, "rules")) decisions.rules = AIDecisions::Rules{tri->a, tri->b, tri->c};
    if (const auto tri = answer(answers, "relevance")) {
        decisions.relevance = AIDecisions::Relevance{tri->a, tri->b, tri->c};
    }
    return decisions;
}

}  // namespace ondrika::MarketQuestions
