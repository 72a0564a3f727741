#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/ai/ai_analyst.h"
#include "core/models/endpoints.h"
#include "core/networking/http_client.h"
#include "core/storage/keychain.h"

namespace ondrika {

// Anthropic's Messages API with the user's own key: the one analysis back-end that leaves the
// computer. The key goes only into the "x-api-key" header; it is blotted out of every error text
// should the service echo it back.
class ClaudeAnalyst final : public AIAnalyst, public TextModel {
public:
    static constexpr Seconds defaultTimeout{300};

    ClaudeAnalyst(std::string apiKey, std::string model, HTTPClient http = {}, Endpoints endpoints = {},
                  Seconds timeout = defaultTimeout);

    // The back-end with the key stored under KeychainAccount::claudeAPIKey, or nullopt when none (or
    // an empty one) is stored.
    static std::optional<ClaudeAnalyst> fromKeychain(const SecretStore& secrets, std::string model,
                                                     HTTPClient http = {}, Endpoints endpoints = {});

    const std::string& model() const { return model_; }

    // "Claude · <model> (your API key)".
    std::string name() const override;
    bool isOnDevice() const override { return false; }
    AITier tier() const override { return AITier::pro; }

    // True exactly when there is a key; nothing is sent.
    bool isAvailable(const CancelToken& cancel = {}) const override;
    // POST <anthropicAPI>/v1/messages with the analysis prompt and schema, high effort, 16000
    // tokens; the joined text blocks read by AnalystPrompt::parse. See reply() for the failures.
    AIJudgement judge(const AnalysisContext& ctx, const CancelToken& cancel = {}) const override;
    // The same request with the caller's texts and schema, medium effort, 8000 tokens; the joined
    // text blocks come back unread (empty when there are none).
    std::string complete(const std::string& system, const std::string& user, const Json& schema,
                         const CancelToken& cancel = {}) const override;

    // The Messages request body.
    static Json body(const std::string& model, int maxTokens, const std::string& system, const std::string& user,
                     const char* effort, const Json& schema);
    // The text of a Messages reply: a body that is not a JSON object throws AIError::badResponse
    // with the whole body; a status other than 200 AIError::unavailable with "error"."message" or
    // "HTTP <status>"; a "refusal" stop AIError::refused; otherwise the "text" of every block of
    // type "text", in order, joined with nothing between them.
    static std::string reply(int status, std::string_view body);

private:
    std::string send(const Json& requestBody, const CancelToken& cancel) const;

    std::string apiKey_;
    std::string model_;
    HTTPClient http_;
    Endpoints endpoints_;
    Seconds timeout_;
};

}  // namespace ondrika
