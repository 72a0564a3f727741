#include "core/engine/edge_engine.h"

namespace ondrika::EdgeEngine {

Json toJson(const Signals& signals) {
    Json json = Json::object();
    json::put(json, "liquidityScore", signals.liquidityScore);
    json::put(json, "spread", signals.spread);
    json::put(json, "turnover", signals.turnover);
    json::put(json, "momentum", signals.momentum);
    json::put(json, "daysToResolution", signals.daysToResolution);
    json::put(json, "whaleNetFlow", signals.whaleNetFlow);
    return json;
}

Json toJson(const Pick& pick) {
    Json json = Json::object();
    json["outcomeIndex"] = pick.outcomeIndex;
    json["outcomeName"] = pick.outcomeName;
    json::put(json, "price", pick.price);
    json::put(json, "fair", pick.fair);
    json::put(json, "edge", pick.edge);
    json::put(json, "evPerDollar", pick.evPerDollar);
    json::put(json, "kelly", pick.kelly);
    json::put(json, "score", pick.score);
    return json;
}

Signals signalsFromJson(JsonView json) {
    return Signals{
        .liquidityScore = json::requireNumber(json, "liquidityScore"),
        .spread = json::optionalNumber(json, "spread"),
        .turnover = json::requireNumber(json, "turnover"),
        .momentum = json::requireNumber(json, "momentum"),
        .daysToResolution = json::optionalNumber(json, "daysToResolution"),
        .whaleNetFlow = json::requireNumber(json, "whaleNetFlow"),
    };
}

Pick pickFromJson(JsonView json) {
    return Pick{
        .outcomeIndex = json::requireInteger(json, "outcomeIndex"),
        .outcomeName = json::requireString(json, "outcomeName"),
        .price = json::requireNumber(json, "price"),
        .fair = json::requireNumber(json, "fair"),
        .edge = json::requireNumber(json, "edge"),
        .evPerDollar = json::requireNumber(json, "evPerDollar"),
        .kelly = json::requireNumber(json, "kelly"),
        .score = json::requireNumber(json, "score"),
    };
}

const Outcome* pickedOutcome(const Market& market, const Pick& pick) {
    if (pick.outcomeIndex < 0 || static_cast<std::uint64_t>(pick.outcomeIndex) >= market.outcomes.size()) {
        return nullptr;
    }
    return &market.outcomes[static_cast<std::size_t>(pick.outcomeIndex)];
}

}  // namespace ondrika::EdgeEngine
