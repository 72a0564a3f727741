#pragma once

#include <memory>
#include <string>

#include "core/ai/decision_maker.h"
#include "core/ai/local_model.h"
#include "core/ai/local_model_runtime.h"
#include "core/networking/http_client.h"

namespace ondrika {

// Typed decisions from the built-in model: the runtime starts or reuses its server on every call
// (a server stopped for idleness starts anew), then the questions go as LocalDecisionMaker asks them.
class BuiltInDecisionMaker final : public DecisionMaker {
public:
    BuiltInDecisionMaker(std::shared_ptr<LocalModelRuntime> runtime, LocalModel model, HTTPClient http = {});

    // "<display name> (built-in)".
    std::string name() const override;
    AITier tier() const override { return model_.tier; }
    DecisionAnswers decide(const std::string& context, const std::vector<DecisionQuestion>& questions,
                           const CancelToken& cancel = {}) const override;

private:
    std::shared_ptr<LocalModelRuntime> runtime_;
    LocalModel model_;
    HTTPClient http_;
};

}  // namespace ondrika
