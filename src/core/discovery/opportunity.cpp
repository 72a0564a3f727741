#include "core/discovery/opportunity.h"

#include <functional>

#include "core/util/json_records.h"

namespace ondrika {

namespace {

void combine(std::size_t& seed, std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); }

// 0 and -0 compare equal, so they must hash alike.
std::size_t hashDouble(double value) { return std::hash<double>()(value == 0 ? 0.0 : value); }

}  // namespace

std::string Opportunity::Leg::sideName() const {
    if (side >= 0 && static_cast<std::size_t>(side) < market.outcomes.size()) {
        return market.outcomes[static_cast<std::size_t>(side)].name;
    }
    return side == 0 ? "Yes" : "No";
}

std::string Opportunity::id() const {
    std::string result = OpportunityKindInfo::rawValue(kind);
    result += ':';
    for (std::size_t i = 0; i < legs.size(); ++i) {
        if (i > 0) result += ',';
        result += legs[i].market.id();
        result += '/';
        result += std::to_string(legs[i].side);
    }
    return result;
}

namespace OpportunityKindInfo {

const char* rawValue(Opportunity::Kind kind) {
    switch (kind) {
        case Opportunity::Kind::ladder: return "ladder";
        case Opportunity::Kind::outcomeSet: return "outcomeSet";
        case Opportunity::Kind::crossVenue: return "crossVenue";
    }
    return "ladder";
}

std::optional<Opportunity::Kind> fromRaw(std::string_view text) {
    return json::caseOf(text, Opportunity::allKinds, rawValue);
}

}  // namespace OpportunityKindInfo

Json toJson(const Opportunity::Leg& leg) {
    Json object = Json::object();
    object["market"] = toJson(leg.market);
    object["side"] = leg.side;
    json::put(object, "cost", leg.cost);
    return object;
}

Json toJson(const Opportunity& opportunity) {
    Json object = Json::object();
    object["kind"] = OpportunityKindInfo::rawValue(opportunity.kind);
    object["title"] = opportunity.title;
    object["detail"] = opportunity.detail;
    Json legs = Json::array();
    for (const auto& leg : opportunity.legs) legs.push_back(toJson(leg));
    object["legs"] = std::move(legs);
    json::put(object, "cost", opportunity.cost);
    json::put(object, "minPayout", opportunity.minPayout);
    object["caution"] = opportunity.caution;
    return object;
}

Opportunity::Leg opportunityLegFromJson(JsonView json) {
    if (!json.isObject()) throw DecodeError("", "Expected object");
    Opportunity::Leg leg;
    leg.market = json::nested(json, "market", marketFromJson);
    leg.side = json::requireInteger(json, "side");
    leg.cost = json::requireNumber(json, "cost");
    return leg;
}

Opportunity opportunityFromJson(JsonView json) {
    if (!json.isObject()) throw DecodeError("", "Expected object");
    Opportunity opportunity;
    opportunity.kind = json::requireWord(json, "kind", Opportunity::allKinds, OpportunityKindInfo::rawValue);
    opportunity.title = json::requireString(json, "title");
    opportunity.detail = json::requireString(json, "detail");
    opportunity.legs = json::requireList(json, "legs", opportunityLegFromJson);
    opportunity.cost = json::requireNumber(json, "cost");
    opportunity.minPayout = json::requireNumber(json, "minPayout");
    opportunity.caution = json::requireString(json, "caution");
    return opportunity;
}

std::size_t hashValue(const Opportunity::Leg& leg) {
    std::size_t seed = hashValue(leg.market);
    combine(seed, std::hash<std::int64_t>()(leg.side));
    combine(seed, hashDouble(leg.cost));
    return seed;
}

std::size_t hashValue(const Opportunity& opportunity) {
    std::size_t seed = std::hash<std::string_view>()(OpportunityKindInfo::rawValue(opportunity.kind));
    combine(seed, std::hash<std::string>()(opportunity.title));
    combine(seed, std::hash<std::string>()(opportunity.detail));
    for (const auto& leg : opportunity.legs) combine(seed, hashValue(leg));
    combine(seed, hashDouble(opportunity.cost));
    combine(seed, hashDouble(opportunity.minPayout));
    combine(seed, std::hash<std::string>()(opportunity.caution));
    return seed;
}

}  // namespace ondrika
