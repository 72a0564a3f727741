#include "core/ai/openai_compatible_analyst.h"

#include <fmt/format.h>

#include "core/ai/ai_http.h"
#include "core/ai/analyst_prompt.h"
#include "core/evidence/ai_error.h"
#include "core/util/text.h"
#include "core/util/web_address.h"

namespace ondrika {
namespace {

constexpr std::size_t kErrorBodyBytes = 300;

// The chat request shared by the judgement and the completion.
Json chatBody(const std::string& model, int maxTokens, const std::string& system, const std::string& user,
              const char* schemaName, const Json& schema) {
    return Json{
        {"model", model},
        {"temperature", 0.2},
        {"max_tokens", maxTokens},
        {"messages", Json::array({{{"role", "system"}, {"content", system}}, {{"role", "user"}, {"content", user}}})},
        {"response_format",
         {{"type", "json_schema"}, {"json_schema", {{"name", schemaName}, {"strict", true}, {"schema", schema}}}}},
        // Asks the server's chat template not to open a thinking section.
        {"chat_template_kwargs", {{"enable_thinking", false}}},
    };
}

}  // namespace

OpenAICompatibleAnalyst::OpenAICompatibleAnalyst(std::string baseURL, std::string model, std::string label,
                                                 AITier tier, HTTPClient http)
    : OpenAICompatibleAnalyst(std::move(baseURL), std::move(model), std::move(label), tier, std::move(http),
                              Timeouts{}) {}

OpenAICompatibleAnalyst::OpenAICompatibleAnalyst(std::string baseURL, std::string model, std::string label,
                                                 AITier tier, HTTPClient http, Timeouts timeouts)
    : baseURL_(std::move(baseURL)), model_(std::move(model)), label_(std::move(label)), tier_(tier),
      http_(std::move(http)), timeouts_(timeouts) {
    if (!baseURL_.empty() && baseURL_.back() == '/') baseURL_.pop_back();
}

bool OpenAICompatibleAnalyst::isOnDevice() const {
    const auto host = webAddressHost(baseURL_);
    return host && isLoopbackHost(*host);
}

bool OpenAICompatibleAnalyst::isAvailable(const CancelToken& cancel) const {
    const std::string url = baseURL_ + "/v1/models";
    if (!isWebAddress(url)) return false;
    const std::optional<HTTPResponse> response = AIHttp::probe(http_, url, timeouts_.probe, cancel);
    return response && response->status == 200;
}

Json OpenAICompatibleAnalyst::body(const std::string& model, const AnalysisContext& ctx) {
    return chatBody(model, 1500, AnalystPrompt::instructions, AnalystPrompt::build(ctx, false), "judgement",
                    AnalystPrompt::schema(ctx.market.outcomes.size()));
}

std::string OpenAICompatibleAnalyst::content(std::string_view reply) {
    const JsonDocument document = json::parse(reply);
    const std::optional<JsonView> choices = document.root().member("choices");
    if (choices && choices->isArray() && choices->size() > 0) {
        const JsonView first = *choices->elements().begin();
        if (const auto message = first.member("message"); message && message->isObject()) {
            if (const auto text = message->member("content"); text && text->isString()) return std::string(text->string());
        }
    }
    throw AIError::badResponse(Text::validUTF8(reply));
}

AIJudgement OpenAICompatibleAnalyst::judge(const AnalysisContext& ctx, const CancelToken& cancel) const {
    const std::string url = baseURL_ + "/v1/chat/completions";
    if (!isWebAddress(url)) throw AIError::unavailable("bad server URL");
    const HTTPResponse response = AIHttp::postJSON(http_, url, body(model_, ctx), timeouts_.request, {}, cancel);
    if (response.status != 200) {
        throw AIError::unavailable(
            fmt::format("server returned {}: {}", response.status, AIHttp::bodyStart(response.body, kErrorBodyBytes)));
    }
    return AnalystPrompt::parse(content(response.body), ctx.market.outcomes.size());
}

std::string OpenAICompatibleAnalyst::complete(const std::string& system, const std::string& user, const Json& schema,
                                              const CancelToken& cancel) const {
    const std::string url = baseURL_ + "/v1/chat/completions";
    if (!isWebAddress(url)) throw AIError::unavailable("bad server URL");
    const HTTPResponse response =
        AIHttp::postJSON(http_, url, chatBody(model_, 1200, system, user, "answer", schema), timeouts_.request, {}, cancel);
    if (response.status != 200) throw AIError::unavailable(AIHttp::bodyStart(response.body, kErrorBodyBytes));
    return content(response.body);
}

}  // namespace ondrika
