#include "core/evidence/ai_decisions.h"

#include <algorithm>

#include "core/util/json_records.h"

namespace ondrika {
namespace {

// The three fields of a triple record, in option order, with their keys.
template <class Triple>
struct Fields;
template <>
struct Fields<AIDecisions::News> {
    static constexpr const char* keys[] = {"more", "same", "less"};
    static constexpr double AIDecisions::News::*members[] = {&AIDecisions::News::more, &AIDecisions::News::same,
                                                             &AIDecisions::News::less};
};
template <>
struct Fields<AIDecisions::Rules> {
    static constexpr const char* keys[] = {"none", "minor", "serious"};
    static constexpr double AIDecisions::Rules::*members[] = {&AIDecisions::Rules::none, &AIDecisions::Rules::minor,
                                                              &AIDecisions::Rules::serious};
};
template <>
struct Fields<AIDecisions::Relevance> {
    static constexpr const char* keys[] = {"direct", "partial", "off"};
    static constexpr double AIDecisions::Relevance::*members[] = {
        &AIDecisions::Relevance::direct, &AIDecisions::Relevance::partial, &AIDecisions::Relevance::off};
};

template <class Triple>
Json tripleJson(const Triple& triple) {
    Json json = Json::object();
    for (std::size_t i = 0; i < 3; ++i) json::put(json, Fields<Triple>::keys[i], triple.*Fields<Triple>::members[i]);
    return json;
}

template <class Triple>
Triple tripleFromJson(JsonView json) {
    Triple triple;
    for (std::size_t i = 0; i < 3; ++i) {
        triple.*Fields<Triple>::members[i] = json::requireNumber(json, Fields<Triple>::keys[i]);
    }
    return triple;
}

}  // namespace

Tri::Tri(double a, double b, double c) {
    const double sum = std::max(a + b + c, 1e-9);
    this->a = a / sum;
    this->b = b / sum;
    this->c = c / sum;
}

Json toJson(const Tri& tri) {
    Json json = Json::object();
    json::put(json, "a", tri.a);
    json::put(json, "b", tri.b);
    json::put(json, "c", tri.c);
    return json;
}

Tri triFromJson(JsonView json) {
    Tri tri;
    tri.a = json::requireNumber(json, "a");
    tri.b = json::requireNumber(json, "b");
    tri.c = json::requireNumber(json, "c");
    return tri;
}

Json toJson(const AIDecisions& decisions) {
    Json json = Json::object();
    if (decisions.news) json["news"] = tripleJson(*decisions.news);
    if (decisions.rules) json["rules"] = tripleJson(*decisions.rules);
    if (decisions.relevance) json["relevance"] = tripleJson(*decisions.relevance);
    json["engine"] = decisions.engine;
    json["tier"] = AITierInfo::rawValue(decisions.tier);
    return json;
}

AIDecisions decisionsFromJson(JsonView json) {
    return AIDecisions{
        .news = json::optionalNested(json, "news", tripleFromJson<AIDecisions::News>),
        .rules = json::optionalNested(json, "rules", tripleFromJson<AIDecisions::Rules>),
        .relevance = json::optionalNested(json, "relevance", tripleFromJson<AIDecisions::Relevance>),
        .engine = json::requireString(json, "engine"),
        .tier = json::requireWord(json, "tier", AITierInfo::allCases, AITierInfo::rawValue),
    };
}

}  // namespace ondrika
