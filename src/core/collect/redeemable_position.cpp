#include "core/collect/redeemable_position.h"

#include "core/util/json_table.h"

namespace ondrika {

double WinningMarket::value() const {
    double total = 0;
    for (const auto& position : positions) total += position.value();
    return total;
}

namespace {

const auto kRedeemablePositionFields = json::fields(
    json::field("wallet", &RedeemablePosition::wallet), json::field("conditionID", &RedeemablePosition::conditionID),
    json::field("tokenID", &RedeemablePosition::tokenID),
    json::field("oppositeTokenID", &RedeemablePosition::oppositeTokenID),
    json::field("outcomeIndex", &RedeemablePosition::outcomeIndex),
    json::field("outcome", &RedeemablePosition::outcome),
    json::field("title", &RedeemablePosition::title), json::field("slug", &RedeemablePosition::slug),
    json::field("size", &RedeemablePosition::size), json::field("price", &RedeemablePosition::price),
    json::field("negRisk", &RedeemablePosition::negRisk));

}  // namespace

Json toJson(const RedeemablePosition& position) { return json::write(position, kRedeemablePositionFields); }
RedeemablePosition redeemablePositionFromJson(JsonView json) {
    return json::read<RedeemablePosition>(json, kRedeemablePositionFields);
}

}  // namespace ondrika
