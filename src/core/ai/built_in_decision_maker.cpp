#include "core/ai/built_in_decision_maker.h"

#include "core/ai/local_decision_maker.h"

namespace ondrika {

BuiltInDecisionMaker::BuiltInDecisionMaker(std::shared_ptr<LocalModelRuntime> runtime, LocalModel model,
                                           HTTPClient http)
    : runtime_(std::move(runtime)), model_(std::move(model)), http_(std::move(http)) {}

std::string BuiltInDecisionMaker::name() const { return model_.displayName + " (built-in)"; }

DecisionAnswers BuiltInDecisionMaker::decide(const std::string& context, const std::vector<DecisionQuestion>& questions,
                                             const CancelToken& cancel) const {
    const std::string baseURL = runtime_->ensureRunning(model_, cancel);
    return LocalDecisionMaker(baseURL, name(), model_.tier, http_).decide(context, questions, cancel);
}

}  // namespace ondrika
