#include "core/engine/edge_engine.h"

#include "core/util/json_table.h"

namespace ondrika::EdgeEngine {

namespace {

const auto kSignalsFields = json::fields(
    json::field("liquidityScore", &Signals::liquidityScore), json::field("spread", &Signals::spread),
    json::field("turnover", &Signals::turnover), json::field("momentum", &Signals::momentum),
    json::field("daysToResolution", &Signals::daysToResolution), json::field("whaleNetFlow", &Signals::whaleNetFlow));

const auto kPickFields = json::fields(
    json::field("outcomeIndex", &Pick::outcomeIndex), json::field("outcomeName", &Pick::outcomeName),
    json::field("price", &Pick::price), json::field("fair", &Pick::fair), json::field("edge", &Pick::edge),
    json::field("evPerDollar", &Pick::evPerDollar), json::field("kelly", &Pick::kelly),
    json::field("score", &Pick::score));

}  // namespace

Json toJson(const Signals& signals) { return json::write(signals, kSignalsFields); }
Json toJson(const Pick& pick) { return json::write(pick, kPickFields); }
Signals signalsFromJson(JsonView json) { return json::read<Signals>(json, kSignalsFields); }
Pick pickFromJson(JsonView json) { return json::read<Pick>(json, kPickFields); }

const Outcome* pickedOutcome(const Market& market, const Pick& pick) {
    if (pick.outcomeIndex < 0 || static_cast<std::uint64_t>(pick.outcomeIndex) >= market.outcomes.size()) {
        return nullptr;
    }
    return &market.outcomes[static_cast<std::size_t>(pick.outcomeIndex)];
}

}  // namespace ondrika::EdgeEngine
