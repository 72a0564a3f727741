#pragma once

#include <optional>
#include <string>

#include "core/collect/redeemer.h"

// What the state and the collect panel say of a finished collection. Pure.
namespace ondrika::CollectWording {

// Where the money went: the balance read after the refreshes wins over the one the collection read.
std::string balanceText(const std::optional<double>& tradingBalance, const std::optional<RedeemResult>& result);

}  // namespace ondrika::CollectWording
