#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/evidence/ai_tier.h"
#include "core/evidence/market_questions.h"
#include "core/util/cancel.h"

namespace ondrika {

// Question id to one probability per option, in the order of the question's options.
using DecisionAnswers = std::map<std::string, std::vector<double>>;

// Whether one question's values read as chances: each finite and not negative, with a finite sum
// above 0. Every back-end leaves a question whose values do not unanswered, so that no number
// from outside moves a price unless it can be a probability.
bool readsAsChances(const std::vector<double>& values);

// A back-end that answers typed multiple-choice questions about one market from its evidence text.
class DecisionMaker {
public:
    virtual ~DecisionMaker() = default;
    // Shown while deciding and stored as the decisions' engine.
    virtual std::string name() const = 0;
    virtual AITier tier() const = 0;
    // The answers to `questions` given the evidence `context`. The first failure ends the run with
    // no partial result; nothing is retried.
    virtual DecisionAnswers decide(const std::string& context, const std::vector<DecisionQuestion>& questions,
                                   const CancelToken& cancel = {}) const = 0;
};

}  // namespace ondrika
