#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/evidence/ai_decisions.h"
#include "core/evidence/ai_tier.h"
#include "core/models/market.h"

namespace ondrika {

// One multiple-choice question for a decision back-end. At most eight options (the local back-end
// letters them A to H). Equal, and hashed, by id alone.
struct DecisionQuestion {
    struct Option {
        std::string name;         // the short key, "more"
        std::string description;  // what the back-end reads
    };
    std::string id;  // "news", "rules" or "relevance": the key of the answer map
    std::string instructions;
    std::vector<Option> options;

    friend bool operator==(const DecisionQuestion& a, const DecisionQuestion& b) { return a.id == b.id; }
};

namespace MarketQuestions {

// The three questions for a market, always news, rules, relevance. Reads only the outcomes.
std::vector<DecisionQuestion> all(const Market& market);

// Folds a back-end's answers (question id to probabilities in option order) into the record. An
// answer of exactly three values becomes its normalised triple; any other answer leaves that triple
// absent. Other ids are ignored.
AIDecisions assemble(const std::map<std::string, std::vector<double>>& answers, const std::string& engine,
                     AITier tier);

}  // namespace MarketQuestions
}  // namespace ondrika

template <>
struct std::hash<ondrika::DecisionQuestion> {
    std::size_t operator()(const ondrika::DecisionQuestion& question) const {
        return std::hash<std::string>{}(question.id);
    }
};
