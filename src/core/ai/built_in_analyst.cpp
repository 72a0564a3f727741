#include "core/ai/built_in_analyst.h"

#include "core/ai/openai_compatible_analyst.h"

namespace ondrika {

BuiltInAnalyst::BuiltInAnalyst(std::shared_ptr<LocalModelRuntime> runtime, LocalModel model, HTTPClient http)
    : runtime_(std::move(runtime)), model_(std::move(model)), http_(std::move(http)) {}

std::string BuiltInAnalyst::name() const { return model_.displayName + " (built-in, on this computer)"; }

bool BuiltInAnalyst::isAvailable(const CancelToken& cancel) const {
    cancel.throwIfCancelled();
    return runtime_->canStart(model_);
}

OpenAICompatibleAnalyst BuiltInAnalyst::server(const CancelToken& cancel) const {
    return OpenAICompatibleAnalyst(runtime_->ensureRunning(model_, cancel), model_.id, name(), model_.tier, http_);
}

AIJudgement BuiltInAnalyst::judge(const AnalysisContext& ctx, const CancelToken& cancel) const {
    return server(cancel).judge(ctx, cancel);
}

std::string BuiltInAnalyst::complete(const std::string& system, const std::string& user, const Json& schema,
                                     const CancelToken& cancel) const {
    return server(cancel).complete(system, user, schema, cancel);
}

}  // namespace ondrika
