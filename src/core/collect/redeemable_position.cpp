#include "core/collect/redeemable_position.h"

namespace ondrika {

double WinningMarket::value() const {
    double total = 0;
    for (const auto& position : positions) total += position.value();
    return total;
}

Json toJson(const RedeemablePosition& position) {
    Json json = Json::object();
    json["wallet"] = position.wallet;
    json["conditionID"] = position.conditionID;
    json["tokenID"] = position.tokenID;
    json["oppositeTokenID"] = position.oppositeTokenID;
    json["outcomeIndex"] = position.outcomeIndex;
    json["outcome"] = position.outcome;
    json["title"] = position.title;
    json["slug"] = position.slug;
    json::put(json, "size", position.size);
    json::put(json, "price", position.price);
    json["negRisk"] = position.negRisk;
    return json;
}

RedeemablePosition redeemablePositionFromJson(JsonView json) {
    RedeemablePosition position;
    position.wallet = json::requireString(json, "wallet");
    position.conditionID = json::requireString(json, "conditionID");
    position.tokenID = json::requireString(json, "tokenID");
    position.oppositeTokenID = json::requireString(json, "oppositeTokenID");
    position.outcomeIndex = json::requireInteger(json, "outcomeIndex");
    position.outcome = json::requireString(json, "outcome");
    position.title = json::requireString(json, "title");
    position.slug = json::requireString(json, "slug");
    position.size = json::requireNumber(json, "size");
    position.price = json::requireNumber(json, "price");
    position.negRisk = json::requireBool(json, "negRisk");
    return position;
}

}  // namespace ondrika
