#include "core/ai/local_decision_maker.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/ai/ai_http.h"
#include "core/evidence/ai_error.h"
#include "core/util/text.h"
#include "core/util/web_address.h"

namespace ondrika {
namespace {

constexpr std::size_t kErrorBodyBytes = 300;

const char* const kSystem =
    "You answer multiple-choice questions about a prediction market using only the market facts and sources "
    "given. Reply with one letter.";

// The index of the letter among the first `optionCount`, or nullopt.
std::optional<std::size_t> letterIndex(std::string_view text, std::size_t optionCount) {
    for (std::size_t i = 0; i < optionCount && i < LocalDecisionMaker::letters.size(); ++i) {
        if (text == LocalDecisionMaker::letters[i]) return i;
    }
    return std::nullopt;
}

// choices[0].logprobs.content[0].top_logprobs, when every step is there and of the right kind.
std::vector<JsonView> topCandidates(JsonView choice) {
    std::vector<JsonView> candidates;
    const auto logprobs = choice.member("logprobs");
    const auto content = logprobs ? logprobs->member("content") : std::nullopt;
    if (!content || !content->isArray() || content->size() == 0) return candidates;
    const auto top = (*content->elements().begin()).member("top_logprobs");
    if (!top || !json::isArrayOf(*top, JsonView::Type::object)) return candidates;
    for (const JsonView candidate : top->elements()) candidates.push_back(candidate);
    return candidates;
}

}  // namespace

LocalDecisionMaker::LocalDecisionMaker(std::string baseURL, std::string name, AITier tier, HTTPClient http,
                                       Seconds timeout)
    : baseURL_(std::move(baseURL)), name_(std::move(name)), tier_(tier), http_(std::move(http)), timeout_(timeout) {}

Json LocalDecisionMaker::body(const std::string& context, const DecisionQuestion& question, bool reversed) {
    if (question.options.empty() || question.options.size() > letters.size()) {
        throw std::invalid_argument("A decision question needs one to eight options: " + question.id);
    }
    std::vector<DecisionQuestion::Option> shown = question.options;
    if (reversed) std::reverse(shown.begin(), shown.end());
    std::string lines, grammar = "root ::= ";
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (i > 0) {
            lines += '\n';
            grammar += " | ";
        }
        lines += std::string(letters[i]) + ") " + shown[i].description;
        grammar += std::string("\"") + letters[i] + "\"";
    }
    const std::string user = context + "\n\nQUESTION: " + question.instructions + "\n" + lines;
    return Json{
        {"messages", Json::array({{{"role", "system"}, {"content", kSystem}}, {{"role", "user"}, {"content", user}}})},
        {"max_tokens", 1},
        {"temperature", 0},
        {"logprobs", true},
        {"top_logprobs", 20},
        {"grammar", grammar},
        {"chat_template_kwargs", {{"enable_thinking", false}}},
    };
}

std::vector<double> LocalDecisionMaker::probabilities(std::string_view reply, std::size_t optionCount) {
    const JsonDocument document = json::parse(reply);
    const std::optional<JsonView> choices = document.root().member("choices");
    if (!choices || !json::isArrayOf(*choices, JsonView::Type::object) || choices->size() == 0) {
        throw AIError::badResponse(Text::validUTF8(reply));
    }
    const JsonView choice = *choices->elements().begin();

    std::vector<double> p(optionCount, 0.0);
    for (const JsonView candidate : topCandidates(choice)) {
        const auto token = candidate.member("token");
        const auto logprob = candidate.member("logprob");
        if (!token || !token->isString() || !logprob || !logprob->isNumber()) continue;
        // " a" and "A" are the same answer.
        const std::string letter = Text::uppercase(Text::trimSpacesAndTabs(token->string()));
        if (const auto index = letterIndex(letter, optionCount)) p[*index] += std::exp(logprob->number());
    }
    double sum = 0;
    for (const double value : p) sum += value;
    if (!p.empty() && sum > 0 && std::isfinite(sum)) {
        for (double& value : p) value /= sum;
        return p;
    }

    // No option among the top tokens: fall back on the letter the answer starts with.
    std::string text;
    if (const auto message = choice.member("message")) {
        if (const auto content = message->member("content"); content && content->isString()) {
            text = std::string(content->string());
        }
    }
    text = Text::uppercase(Text::trimSpacesAndTabs(text));
    const auto index = letterIndex(Text::graphemePrefix(text, 1), optionCount);
    if (!index) throw AIError::badResponse(text);
    std::vector<double> fallback(optionCount, optionCount > 1 ? 0.4 / static_cast<double>(optionCount - 1) : 0.0);
    fallback[*index] = 0.6;
    return fallback;
}

DecisionAnswers LocalDecisionMaker::decide(const std::string& context, const std::vector<DecisionQuestion>& questions,
                                           const CancelToken& cancel) const {
    const std::string url = baseURL_ + "/v1/chat/completions";
    if (!isWebAddress(url)) throw AIError::unavailable("bad URL");
    DecisionAnswers answers;
    for (const DecisionQuestion& question : questions) {
        const std::size_t count = question.options.size();
        std::vector<double> average(count, 0.0);
        for (const bool reversed : {false, true}) {
            const HTTPResponse response =
                AIHttp::postJSON(http_, url, body(context, question, reversed), timeout_, {}, cancel);
            if (response.status != 200) throw AIError::unavailable(AIHttp::bodyStart(response.body, kErrorBodyBytes));
            std::vector<double> p = probabilities(response.body, count);
            if (reversed) std::reverse(p.begin(), p.end());  // back to the question's own order
            for (std::size_t k = 0; k < count; ++k) average[k] += 0.5 * p[k];
        }
        if (readsAsChances(average)) answers[question.id] = std::move(average);
    }
    return answers;
}

}  // namespace ondrika
