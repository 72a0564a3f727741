/*
 * Gives an opportunity its identity, its JSON form and its hash. The kind's raw word serves all
 * three, so changing one alters ids and written documents together. Legs are handled by functions
 * of their own, which the opportunity's field table and hash build on.
 */
#include "core/discovery/opportunity.h"

#include <functional>

#include "core/util/json_table.h"

namespace ondrika {

namespace {

// Mixing in the running seed makes the result depend on order, so the same values in another
// sequence generally hash differently.
void combine(std::size_t& seed, std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); }

// 0 and -0 compare equal, so they must hash alike.
std::size_t hashDouble(double value) { return std::hash<double>()(value == 0 ? 0.0 : value); }

}  // namespace

std::string Opportunity::Leg::sideName() const {
    // The sign is tested before the cast, since a negative side would turn into a huge index. A
    // side outside the outcomes falls back to the plain words below.
    if (side >= 0 && static_cast<std::size_t>(side) < market.outcomes.size()) {
        return market.outcomes[static_cast<std::size_t>(side)].name;
    }
    return side == 0 ? "Yes" : "No";
}

// A ladder on markets A and B gives "ladder:A/0,B/1". Costs and wording stay out, so the id holds
// when prices move, and scan keeps just the first find with a given id. Leg order counts: swapped
// legs make another id.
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
    // Reached only by a value outside the enum, so callers get a valid string rather than a null
    // pointer.
    return "ladder";
}

std::optional<Opportunity::Kind> fromRaw(std::string_view text) {
    return json::caseOf(text, Opportunity::allKinds, rawValue);
}

}  // namespace OpportunityKindInfo

namespace {

// One table drives both writing and reading, which keeps the two directions in step; renaming a
// key here changes both at once.
const auto kOpportunityLegFields = json::fields(
    json::field("market", &Opportunity::Leg::market, json::nestedRecord<Market>(toJson, marketFromJson)),
    json::field("side", &Opportunity::Leg::side), json::field("cost", &Opportunity::Leg::cost));

}  // namespace

Json toJson(const Opportunity::Leg& leg) { return json::write(leg, kOpportunityLegFields); }
Opportunity::Leg opportunityLegFromJson(JsonView json) {
    return json::read<Opportunity::Leg>(json, kOpportunityLegFields);
}

namespace {

// Each leg goes through the leg functions above, so those must be declared before this table.
const auto kOpportunityFields = json::fields(
    json::field("kind", &Opportunity::kind,
                json::word(OpportunityKindInfo::rawValue, OpportunityKindInfo::fromRaw, "Unknown value ")),
    json::field("title", &Opportunity::title), json::field("detail", &Opportunity::detail),
    json::field("legs", &Opportunity::legs, json::nestedRecord<Opportunity::Leg>(toJson, opportunityLegFromJson)),
    json::field("cost", &Opportunity::cost), json::field("minPayout", &Opportunity::minPayout),
    json::field("caution", &Opportunity::caution));

}  // namespace

Json toJson(const Opportunity& opportunity) { return json::write(opportunity, kOpportunityFields); }
Opportunity opportunityFromJson(JsonView json) { return json::read<Opportunity>(json, kOpportunityFields); }

std::size_t hashValue(const Opportunity::Leg& leg) {
    std::size_t seed = hashValue(leg.market);
    combine(seed, std::hash<std::int64_t>()(leg.side));
    combine(seed, hashDouble(leg.cost));
    return seed;
}

std::size_t hashValue(const Opportunity& opportunity) {
    // The string_view makes the hash cover the word's characters; hashing the bare pointer would
    // depend on its address.
    std::size_t seed = std::hash<std::string_view>()(OpportunityKindInfo::rawValue(opportunity.kind));
    combine(seed, std::hash<std::string>()(opportunity.title));
    combine(seed, std::hash<std::string>()(opportunity.detail));
    // Legs are mixed in sequence, in line with the id, where their order counts as well.
    for (const auto& leg : opportunity.legs) combine(seed, hashValue(leg));
    combine(seed, hashDouble(opportunity.cost));
    combine(seed, hashDouble(opportunity.minPayout));
    combine(seed, std::hash<std::string>()(opportunity.caution));
    return seed;
}

}  // namespace ondrika
