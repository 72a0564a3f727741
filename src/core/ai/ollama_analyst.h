#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/ai/ai_analyst.h"
#include "core/ai/ai_http.h"
#include "core/models/endpoints.h"
#include "core/networking/http_client.h"

namespace ondrika {

// A model served by a local Ollama server, in Ollama's own chat protocol. A plain value: each
// call sends one request and forgets it.
class OllamaAnalyst final : public AIAnalyst, public TextModel {
public:
    using Timeouts = AIHttp::Timeouts;

    // `model` as the user typed it ("llama3.1" or "llama3.1:8b"). Request paths are appended to
    // `baseURL` as it stands: a trailing "/" gives a double slash.
    explicit OllamaAnalyst(std::string model, std::string baseURL = Endpoints().ollama, HTTPClient http = {},
                           Timeouts timeouts = {});

    const std::string& model() const { return model_; }
    const std::string& baseURL() const { return baseURL_; }

    // "Ollama · <model> (local)".
    std::string name() const override;
    bool isOnDevice() const override { return true; }
    AITier tier() const override { return AITier::standard; }

    // GET /api/tags answers 200 within the probe timeout with a "models" array of objects, one of
    // whose "name" begins with the model (exact, case-sensitive), so "llama3.1" matches an installed
    // "llama3.1:8b" but "llama3.1:70b" does not.
    bool isAvailable(const CancelToken& cancel = {}) const override;
    // POST /api/chat, not streamed, thinking off, the judgement schema as "format", temperature 0.2.
    // A 200 whose "message"."content" is text is read by AnalystPrompt::parse; any other reply
    // throws AIError::badResponse with the whole body; a body that is not JSON throws DecodeError.
    // A base address that is not a web address throws AIError::unavailable("bad Ollama URL").
    AIJudgement judge(const AnalysisContext& ctx, const CancelToken& cancel = {}) const override;
    // The same exchange with the caller's texts and schema. The status is not looked at: the body's
    // "message"."content" comes back unread, else AIError::badResponse with the whole body.
    std::string complete(const std::string& system, const std::string& user, const Json& schema,
                         const CancelToken& cancel = {}) const override;

    // The chat request with these texts and this schema as "format".
    static Json body(const std::string& model, const std::string& system, const std::string& user, const Json& format);

private:
    // The reply body of one chat request.
    HTTPResponse chat(const std::string& system, const std::string& user, const Json& format,
                      const CancelToken& cancel) const;

    std::string model_;
    std::string baseURL_;
    HTTPClient http_;
    Timeouts timeouts_;
};

}  // namespace ondrika
