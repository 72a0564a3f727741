#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ai/decision_maker.h"
#include "core/models/endpoints.h"
#include "core/networking/http_client.h"
#include "core/storage/keychain.h"
#include "core/util/json.h"

namespace ondrika {

// Typed decisions from the Doz cloud service with the user's own key: all questions in one request.
// The key goes only into the Authorization header; it is never part of an error text.
class DozDecisionMaker final : public DecisionMaker {
public:
    // The idle timeout of the one request.
    static constexpr Seconds defaultTimeout{60};
    static constexpr const char* defaultModel = "doz-1.14";

    DozDecisionMaker(std::string apiKey, std::string model, HTTPClient http = {}, Endpoints endpoints = {},
                     Seconds timeout = defaultTimeout);

    // The back-end with the key stored under KeychainAccount::dozAPIKey, or nullopt when none (or an
    // empty one) is stored.
    static std::optional<DozDecisionMaker> fromKeychain(const SecretStore& secrets, std::string model = defaultModel,
                                                        HTTPClient http = {}, Endpoints endpoints = {});

    const std::string& model() const { return model_; }
    std::string name() const override { return "Doz by DeraVaze (your key, cloud)"; }
    AITier tier() const override { return AITier::pro; }

    // POST <dozAPI>/v1/systemone. 401 throws AIError::unavailable("Doz rejected the API key.");
    // another status, AIError::unavailable "Doz returned HTTP <status>: <first 200 bytes>".
    DecisionAnswers decide(const std::string& context, const std::vector<DecisionQuestion>& questions,
                           const CancelToken& cancel = {}) const override;

    // {"model", "state": the context, "questions": {id: {"type": "choice", "instructions",
    // "criteria": {option name: description}}}}.
    static Json body(const std::string& context, const std::vector<DecisionQuestion>& questions,
                     const std::string& model);
    // answers[id].probabilities[option name] for each question, in option order, as sent (a missing
    // or non-numeric option reads 0; a question without an answer, or whose values are no chances
    // (negative, not finite, summing to 0), is left out). A body that is not
    // JSON throws DecodeError; one without an "answers" object, AIError::badResponse with its first
    // 300 bytes.
    static DecisionAnswers parse(std::string_view reply, const std::vector<DecisionQuestion>& questions);

private:
    std::string apiKey_;
    std::string model_;
    HTTPClient http_;
    Endpoints endpoints_;
    Seconds timeout_;
};

}  // namespace ondrika
