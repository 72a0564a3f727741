#pragma once

#include <memory>
#include <string>

#include "core/ai/ai_analyst.h"
#include "core/ai/local_model.h"
#include "core/ai/local_model_runtime.h"
#include "core/ai/openai_compatible_analyst.h"
#include "core/networking/http_client.h"

namespace ondrika {

// One model of the application's own catalogue, served by the application's inference server:
// it asks the runtime for a running server and then reads through the OpenAI-style back-end.
class BuiltInAnalyst final : public AIAnalyst, public TextModel {
public:
    BuiltInAnalyst(std::shared_ptr<LocalModelRuntime> runtime, LocalModel model, HTTPClient http = {});

    const LocalModel& model() const { return model_; }

    // "<display name> (built-in, on this computer)".
    std::string name() const override;
    bool isOnDevice() const override { return true; }
    AITier tier() const override { return model_.tier; }

    // Whether the runtime can start the model (program and model file present); no network probe,
    // so a stopped server still counts as available.
    bool isAvailable(const CancelToken& cancel = {}) const override;
    // Starts or reuses the server (the runtime's errors pass unchanged), then reads through it with
    // the model's catalogue id as the request's model.
    AIJudgement judge(const AnalysisContext& ctx, const CancelToken& cancel = {}) const override;
    std::string complete(const std::string& system, const std::string& user, const Json& schema,
                         const CancelToken& cancel = {}) const override;

private:
    // An OpenAI-style back-end on the runtime's server for this model.
    OpenAICompatibleAnalyst server(const CancelToken& cancel) const;

    std::shared_ptr<LocalModelRuntime> runtime_;
    LocalModel model_;
    HTTPClient http_;
};

}  // namespace ondrika
