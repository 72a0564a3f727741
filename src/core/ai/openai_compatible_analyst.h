#pragma once

#include <string>
#include <string_view>

#include "core/ai/ai_analyst.h"
#include "core/ai/ai_http.h"
#include "core/networking/http_client.h"

namespace ondrika {

// A model served in the OpenAI style (the model list and chat completions), such as a local
// server the user runs, and the transport of the built-in back-end. A plain value: each call
// builds one request, sends it once and forgets it.
class OpenAICompatibleAnalyst final : public AIAnalyst, public TextModel {
public:
    using Timeouts = AIHttp::Timeouts;

    // One trailing "/" of the base address is dropped (a second one stays).
    OpenAICompatibleAnalyst(std::string baseURL, std::string model, std::string label, AITier tier,
                            HTTPClient http = {});
    OpenAICompatibleAnalyst(std::string baseURL, std::string model, std::string label, AITier tier, HTTPClient http,
                            Timeouts timeouts);

    const std::string& baseURL() const { return baseURL_; }
    const std::string& model() const { return model_; }

    std::string name() const override { return label_; }
    // On this computer only when the server's host is a loopback address.
    bool isOnDevice() const override;
    AITier tier() const override { return tier_; }

    // GET /v1/models answers 200 within the probe timeout (the list itself is not read).
    bool isAvailable(const CancelToken& cancel = {}) const override;
    // POST /v1/chat/completions with the analysis prompt and schema; the answer read by
    // AnalystPrompt::parse. A status other than 200 throws AIError::unavailable "server returned
    // <status>: <first 300 bytes>"; a bad base address "bad server URL".
    AIJudgement judge(const AnalysisContext& ctx, const CancelToken& cancel = {}) const override;
    // The same exchange with the caller's texts and schema (named "answer"), at most 1200 tokens;
    // the model's text comes back unread. A status other than 200 throws AIError::unavailable
    // with the first 300 bytes of the body only.
    std::string complete(const std::string& system, const std::string& user, const Json& schema,
                         const CancelToken& cancel = {}) const override;

    // The judgement request for a model and a context.
    static Json body(const std::string& model, const AnalysisContext& ctx);
    // The assistant text of a chat-completions reply: choices[0].message.content. A body that is
    // not JSON throws DecodeError; one without that text throws AIError::badResponse with the
    // whole body.
    static std::string content(std::string_view reply);

private:
    std::string baseURL_;
    std::string model_;
    std::string label_;
    AITier tier_;
    HTTPClient http_;
    Timeouts timeouts_;
};

}  // namespace ondrika
