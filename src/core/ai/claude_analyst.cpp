#include "core/ai/claude_analyst.h"

#include "core/ai/ai_http.h"
#include "core/ai/analyst_prompt.h"
#include "core/evidence/ai_error.h"
#include "core/util/text.h"

namespace ondrika {

ClaudeAnalyst::ClaudeAnalyst(std::string apiKey, std::string model, HTTPClient http, Endpoints endpoints,
                             Seconds timeout)
    : apiKey_(std::move(apiKey)), model_(std::move(model)), http_(std::move(http)), endpoints_(std::move(endpoints)),
      timeout_(timeout) {}

std::optional<ClaudeAnalyst> ClaudeAnalyst::fromKeychain(const SecretStore& secrets, std::string model,
                                                         HTTPClient http, Endpoints endpoints) {
    return AIHttp::withStoredKey<ClaudeAnalyst>(secrets, KeychainAccount::claudeAPIKey, std::move(model),
                                                std::move(http), std::move(endpoints));
}

std::string ClaudeAnalyst::name() const { return "Claude · " + model_ + " (your API key)"; }

bool ClaudeAnalyst::isAvailable(const CancelToken& cancel) const {
    cancel.throwIfCancelled();
    return !apiKey_.empty();
}

Json ClaudeAnalyst::body(const std::string& model, int maxTokens, const std::string& system, const std::string& user,
                         const char* effort, const Json& schema) {
    return Json{
        {"model", model},
        {"max_tokens", maxTokens},
        {"system", system},
        {"messages", Json::array({{{"role", "user"}, {"content", user}}})},
        {"output_config", {{"effort", effort}, {"format", {{"type", "json_schema"}, {"schema", schema}}}}},
        {"fallbacks", "default"},
    };
}

std::string ClaudeAnalyst::reply(int status, std::string_view body) {
    const std::optional<JsonDocument> document = json::tryParse(body);
    if (!document || !document->root().isObject()) throw AIError::badResponse(Text::validUTF8(body));
    const JsonView root = document->root();
    if (status != 200) {
        const std::optional<JsonView> error = root.member("error");
        const std::optional<JsonView> message = error ? error->member("message") : std::nullopt;
        if (message && message->isString()) throw AIError::unavailable(std::string(message->string()));
        throw AIError::unavailable("HTTP " + std::to_string(status));
    }
    if (const auto stop = root.member("stop_reason"); stop && stop->isString() && stop->string() == "refusal") {
        throw AIError::refused();
    }
    std::string text;
    if (const auto content = root.member("content")) {
        for (const JsonView block : content->elements()) {
            const auto type = block.member("type");
            const auto piece = block.member("text");
            if (type && type->isString() && type->string() == "text" && piece && piece->isString()) {
                text += piece->string();
            }
        }
    }
    return text;
}

std::string ClaudeAnalyst::send(const Json& requestBody, const CancelToken& cancel) const {
    const Headers headers = {
        {"x-api-key", apiKey_},
        {"anthropic-version", "2026-10-21"},
        {"anthropic-beta", "server-side-fallback-2026-07-01"},
    };
    const HTTPResponse response =
        AIHttp::postJSON(http_, endpoints_.anthropicAPI + "/v1/messages", requestBody, timeout_, headers, cancel);
    // Blotted out before reading, so that no part of the key can reach an error text.
    return reply(response.status, AIHttp::withoutSecret(response.body, apiKey_));
}

AIJudgement ClaudeAnalyst::judge(const AnalysisContext& ctx, const CancelToken& cancel) const {
    const std::size_t outcomes = ctx.market.outcomes.size();
    const std::string text = send(body(model_, 16000, AnalystPrompt::instructions, AnalystPrompt::build(ctx, false),
                                       "high", AnalystPrompt::schema(outcomes)),
                                  cancel);
    return AnalystPrompt::parse(text, outcomes);
}

std::string ClaudeAnalyst::complete(const std::string& system, const std::string& user, const Json& schema,
                                    const CancelToken& cancel) const {
    return send(body(model_, 8000, system, user, "medium", schema), cancel);
}

}  // namespace ondrika
