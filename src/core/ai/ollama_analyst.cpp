#include "core/ai/ollama_analyst.h"

#include "core/ai/analyst_prompt.h"
#include "core/evidence/ai_error.h"
#include "core/util/text.h"
#include "core/util/web_address.h"

namespace ondrika {
namespace {

// "message"."content" of a chat reply when it is text.
std::optional<std::string> messageContent(JsonView root) {
    const std::optional<JsonView> message = root.member("message");
    if (!message || !message->isObject()) return std::nullopt;
    const std::optional<JsonView> content = message->member("content");
    if (!content || !content->isString()) return std::nullopt;
    return std::string(content->string());
}

}  // namespace

OllamaAnalyst::OllamaAnalyst(std::string model, std::string baseURL, HTTPClient http, Timeouts timeouts)
    : model_(std::move(model)), baseURL_(std::move(baseURL)), http_(std::move(http)), timeouts_(timeouts) {}

std::string OllamaAnalyst::name() const { return "Ollama · " + model_ + " (local)"; }

bool OllamaAnalyst::isAvailable(const CancelToken& cancel) const {
    const std::string url = baseURL_ + "/api/tags";
    if (!isWebAddress(url)) return false;
    const std::optional<HTTPResponse> response = AIHttp::probe(http_, url, timeouts_.probe, cancel);
    if (!response || response->status != 200) return false;
    const std::optional<JsonDocument> document = json::tryParse(response->body);
    if (!document || !document->root().isObject()) return false;
    const std::optional<JsonView> models = document->root().member("models");
    if (!models || !json::isArrayOf(*models, JsonView::Type::object)) return false;
    for (const JsonView entry : models->elements()) {
        const std::optional<JsonView> name = entry.member("name");
        if (name && name->isString() && name->string().starts_with(model_)) return true;
    }
    return false;
}

Json OllamaAnalyst::body(const std::string& model, const std::string& system, const std::string& user,
                         const Json& format) {
    return Json{
        {"model", model},
        {"stream", false},
        {"think", false},
        {"format", format},
        {"options", {{"temperature", 0.2}}},
        {"messages", Json::array({{{"role", "system"}, {"content", system}}, {{"role", "user"}, {"content", user}}})},
    };
}

HTTPResponse OllamaAnalyst::chat(const std::string& system, const std::string& user, const Json& format,
                                 const CancelToken& cancel) const {
    const std::string url = baseURL_ + "/api/chat";
    if (!isWebAddress(url)) throw AIError::unavailable("bad Ollama URL");
    return AIHttp::postJSON(http_, url, body(model_, system, user, format), timeouts_.request, {}, cancel);
}

AIJudgement OllamaAnalyst::judge(const AnalysisContext& ctx, const CancelToken& cancel) const {
    const std::size_t outcomes = ctx.market.outcomes.size();
    const HTTPResponse response =
        chat(AnalystPrompt::instructions, AnalystPrompt::build(ctx, false), AnalystPrompt::schema(outcomes), cancel);
    if (response.status == 200) {
        const JsonDocument document = json::parse(response.body);
        if (const auto content = messageContent(document.root())) return AnalystPrompt::parse(*content, outcomes);
    }
    throw AIError::badResponse(Text::validUTF8(response.body));
}

std::string OllamaAnalyst::complete(const std::string& system, const std::string& user, const Json& schema,
                                    const CancelToken& cancel) const {
    const HTTPResponse response = chat(system, user, schema, cancel);
    const JsonDocument document = json::parse(response.body);
    if (auto content = messageContent(document.root())) return std::move(*content);
    throw AIError::badResponse(Text::validUTF8(response.body));
}

}  // namespace ondrika
