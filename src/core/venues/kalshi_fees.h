#pragma once

#include <optional>

#include "core/models/market.h"

namespace ondrika::KalshiFees {

// The standard Kalshi taker fee rate.
inline constexpr double baseRate = 0.07;

// The taker fee of one Kalshi order in dollars: rate × contracts × p × (1 − p), rounded up to
// the whole cent once per order; 0 unless rate, contracts and p are positive and p < 1.
double fee(double price, double contracts, double rate);

// The price of one contract plus its share of the order's fee; the price alone for no contracts.
double costPerContract(double price, double contracts, double rate);

// The all-in cost of one contract on the market's venue. Without a rate, the market's own
// taker fee rate (0 when it has none). Other venues charge rate × p × (1 − p) per contract,
// unrounded and whatever the order size.
double allIn(const Market& market, double price, double contracts, std::optional<double> rate = std::nullopt);

}  // namespace ondrika::KalshiFees
