#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/models/market.h"
#include "core/util/json.h"

namespace ondrika {

// One price mistake: a set of purchases, one share of one side of each of several markets, that
// together cost less than the set is sure to pay back however the markets resolve.
struct Opportunity {
    enum class Kind { ladder, outcomeSet, crossVenue };
    static constexpr Kind allKinds[] = {Kind::ladder, Kind::outcomeSet, Kind::crossVenue};

    // One share of one side of one market.
    struct Leg {
        Market market;          // as loaded
        std::int64_t side = 0;  // outcome index: 0 is Yes of a two-way market, 1 is No
        double cost = 0;        // dollars per share, the venue's fee included

        // The outcome's own name when `side` indexes one, else "Yes" for 0 and "No" for anything else.
        std::string sideName() const;
        friend bool operator==(const Leg&, const Leg&) = default;
    };

    Kind kind = Kind::ladder;
    std::string title;
    std::string detail;
    std::vector<Leg> legs;  // in display order
    double cost = 0;        // the sum of the leg costs
    double minPayout = 0;   // dollars the set pays back at least
    std::string caution;

    double profit() const { return minPayout - cost; }
    // profit / cost; 0 when nothing is paid.
    double returnOnCost() const { return cost > 0 ? profit() / cost : 0; }
    // "<kind>:<market id>/<side>,<market id>/<side>...": names kind, markets and sides only, so a
    // mistake keeps its id while its prices and texts change.
    std::string id() const;

    friend bool operator==(const Opportunity&, const Opportunity&) = default;
};

namespace OpportunityKindInfo {
// "ladder", "outcomeSet", "crossVenue".
const char* rawValue(Opportunity::Kind kind);
std::optional<Opportunity::Kind> fromRaw(std::string_view text);
}  // namespace OpportunityKindInfo

// JSON form: every key required; an unknown kind fails. Throws DecodeError naming the key.
Json toJson(const Opportunity::Leg& leg);
Json toJson(const Opportunity& opportunity);
Opportunity::Leg opportunityLegFromJson(JsonView json);
Opportunity opportunityFromJson(JsonView json);

std::size_t hashValue(const Opportunity::Leg& leg);
std::size_t hashValue(const Opportunity& opportunity);

}  // namespace ondrika

template <>
struct std::hash<ondrika::Opportunity> {
    std::size_t operator()(const ondrika::Opportunity& value) const { return ondrika::hashValue(value); }
};
