#include "core/evidence/ai_decisions.h"

#include <algorithm>

#include "core/util/json_table.h"

namespace ondrika {

Tri::Tri(double a, double b, double c) {
    const double sum = std::max(a + b + c, 1e-9);
    this->a = a / sum;
    this->b = b / sum;
    this->c = c / sum;
}

namespace {

const auto kTriFields = json::fields(json::field("a", &Tri::a), json::field("b", &Tri::b), json::field("c", &Tri::c));

// The three numbers of a typed question's answer, in option order.
const auto kNewsFields = json::fields(json::field("more", &AIDecisions::News::more),
                                      json::field("same", &AIDecisions::News::same),
                                      json::field("less", &AIDecisions::News::less));
const auto kRulesFields = json::fields(json::field("none", &AIDecisions::Rules::none),
                                       json::field("minor", &AIDecisions::Rules::minor),
                                       json::field("serious", &AIDecisions::Rules::serious));
const auto kRelevanceFields = json::fields(json::field("direct", &AIDecisions::Relevance::direct),
                                           json::field("partial", &AIDecisions::Relevance::partial),
                                           json::field("off", &AIDecisions::Relevance::off));

template <class Triple, const auto& table>
Json tripleJson(const Triple& triple) {
    return json::write(triple, table);
}

template <class Triple, const auto& table>
Triple tripleFromJson(JsonView json) {
    return json::read<Triple>(json, table);
}

template <class Triple, const auto& table>
json::Nested<Triple> triple() {
    return json::nestedRecord<Triple>(tripleJson<Triple, table>, tripleFromJson<Triple, table>);
}

const auto kDecisionsFields = json::fields(
    json::field("news", &AIDecisions::news, triple<AIDecisions::News, kNewsFields>()),
    json::field("rules", &AIDecisions::rules, triple<AIDecisions::Rules, kRulesFields>()),
    json::field("relevance", &AIDecisions::relevance, triple<AIDecisions::Relevance, kRelevanceFields>()),
    json::field("engine", &AIDecisions::engine),
    json::field("tier", &AIDecisions::tier, json::word(AITierInfo::rawValue, AITierInfo::fromRaw, "Unknown value ")));

}  // namespace

Json toJson(const Tri& tri) { return json::write(tri, kTriFields); }
Tri triFromJson(JsonView json) { return json::read<Tri>(json, kTriFields); }

Json toJson(const AIDecisions& decisions) { return json::write(decisions, kDecisionsFields); }
AIDecisions decisionsFromJson(JsonView json) { return json::read<AIDecisions>(json, kDecisionsFields); }

}  // namespace ondrika
