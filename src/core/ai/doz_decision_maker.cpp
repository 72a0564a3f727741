#include "core/ai/doz_decision_maker.h"

#include <fmt/format.h>

#include "core/ai/ai_http.h"
#include "core/evidence/ai_error.h"

namespace ondrika {
namespace {

constexpr std::size_t kStatusBodyBytes = 200;
constexpr std::size_t kBadReplyBytes = 300;

}  // namespace

DozDecisionMaker::DozDecisionMaker(std::string apiKey, std::string model, HTTPClient http, Endpoints endpoints,
                                   Seconds timeout)
    : apiKey_(std::move(apiKey)), model_(std::move(model)), http_(std::move(http)), endpoints_(std::move(endpoints)),
      timeout_(timeout) {}

std::optional<DozDecisionMaker> DozDecisionMaker::fromKeychain(const SecretStore& secrets, std::string model,
                                                               HTTPClient http, Endpoints endpoints) {
    return AIHttp::withStoredKey<DozDecisionMaker>(secrets, KeychainAccount::dozAPIKey, std::move(model),
                                                   std::move(http), std::move(endpoints));
}

Json DozDecisionMaker::body(const std::string& context, const std::vector<DecisionQuestion>& questions,
                            const std::string& model) {
    Json asked = Json::object();
    for (const DecisionQuestion& question : questions) {
        Json criteria = Json::object();
        for (const auto& option : question.options) criteria[option.name] = option.description;
        asked[question.id] = {{"type", "choice"}, {"instructions", question.instructions}, {"criteria", criteria}};
    }
    return Json{{"model", model}, {"state", context}, {"questions", asked}};
}

DecisionAnswers DozDecisionMaker::parse(std::string_view reply, const std::vector<DecisionQuestion>& questions) {
    const JsonDocument document = json::parse(reply);
    const std::optional<JsonView> answers = document.root().member("answers");
    if (!answers || !answers->isObject()) throw AIError::badResponse(AIHttp::bodyStart(reply, kBadReplyBytes));
    DecisionAnswers result;
    for (const DecisionQuestion& question : questions) {
        const auto answer = answers->member(question.id);
        const auto probabilities = answer ? answer->member("probabilities") : std::nullopt;
        if (!probabilities || !probabilities->isObject()) continue;
        std::vector<double> values;
        for (const auto& option : question.options) {
            const auto value = probabilities->member(option.name);
            values.push_back(value && value->isNumber() ? value->number() : 0.0);
        }
        if (readsAsChances(values)) result[question.id] = std::move(values);
    }
    return result;
}

DecisionAnswers DozDecisionMaker::decide(const std::string& context, const std::vector<DecisionQuestion>& questions,
                                         const CancelToken& cancel) const {
    const HTTPResponse response =
        AIHttp::postJSON(http_, endpoints_.dozAPI + "/v1/systemone", body(context, questions, model_), timeout_,
                         {{"Authorization", "Bearer " + apiKey_}}, cancel);
    if (response.status == 401) throw AIError::unavailable("Doz rejected the API key.");
    // Blotted out before any cut, so that no part of the key can reach an error text.
    const std::string reply = AIHttp::withoutSecret(response.body, apiKey_);
    if (response.status != 200) {
        throw AIError::unavailable(
            fmt::format("Doz returned HTTP {}: {}", response.status, AIHttp::bodyStart(reply, kStatusBodyBytes)));
    }
    return parse(reply, questions);
}

}  // namespace ondrika
