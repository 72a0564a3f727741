/*
 * Words the balance sentence of a finished collection: a given trading balance comes first, then
 * the collection's own newBalance, and with neither a sentence without a figure.
 */
#include "app/state/collect_wording.h"

#include "core/collect/redeem_positions.h"

namespace ondrika::CollectWording {

std::string balanceText(const std::optional<double>& tradingBalance, const std::optional<RedeemResult>& result) {
    if (tradingBalance) return "Your Polymarket balance is now " + Redeem::money(*tradingBalance) + ".";
    if (result && result->newBalance) return "Your Polymarket balance is now " + Redeem::money(*result->newBalance) + ".";
    return "It's in your Polymarket balance.";
}

}  // namespace ondrika::CollectWording
