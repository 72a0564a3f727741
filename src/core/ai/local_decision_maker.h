#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/ai/decision_maker.h"
#include "core/networking/http_client.h"
#include "core/util/json.h"

namespace ondrika {

// Typed decisions from an OpenAI-style server of the llama.cpp kind. Each question is asked for
// exactly one letter under a grammar, twice: with the options in the given order and reversed.
// The letters' probabilities come from the top log-probabilities of that one token, and the two
// answers are averaged once aligned to the given order (which cancels a model's bias toward "A").
// Requests go strictly one after another.
class LocalDecisionMaker final : public DecisionMaker {
public:
    // The idle timeout of each request.
    static constexpr Seconds defaultTimeout{120};
    // The i-th option shown is named by the i-th letter; a question has at most eight options.
    static constexpr std::array<const char*, 8> letters = {"A", "B", "C", "D", "E", "F", "G", "H"};

    // `baseURL` is scheme, host and port without a trailing slash.
    LocalDecisionMaker(std::string baseURL, std::string name, AITier tier, HTTPClient http = {},
                       Seconds timeout = defaultTimeout);

    const std::string& baseURL() const { return baseURL_; }
    std::string name() const override { return name_; }
    AITier tier() const override { return tier_; }

    // Two requests per question to /v1/chat/completions. A bad base address throws
    // AIError::unavailable("bad URL"); a status other than 200, AIError::unavailable with the
    // first 300 bytes of the reply. An empty list sends nothing.
    DecisionAnswers decide(const std::string& context, const std::vector<DecisionQuestion>& questions,
                           const CancelToken& cancel = {}) const override;

    // The request for one question in one option order. Throws std::invalid_argument for a
    // question without options or with more than eight.
    static Json body(const std::string& context, const DecisionQuestion& question, bool reversed);
    // One reply read into `optionCount` probabilities summing to 1: the letters' shares of the
    // top log-probabilities, or, when those name no option, 0.6 on the letter the answer text
    // starts with and the rest shared evenly. A body that is not JSON throws DecodeError; one
    // without choices, or whose text starts with no option letter, AIError::badResponse.
    static std::vector<double> probabilities(std::string_view reply, std::size_t optionCount);

private:
    std::string baseURL_;
    std::string name_;
    AITier tier_;
    HTTPClient http_;
    Seconds timeout_;
};

}  // namespace ondrika
