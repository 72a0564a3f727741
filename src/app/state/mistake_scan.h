#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/models/market.h"

// Which events one price-mistake scan reads, apart from the state that runs it.
namespace ondrika::MistakeScan {

// Events read in one scan, at most.
inline constexpr std::size_t maxEvents = 60;

// The event slugs of the Polymarket markets of the list, each once, in the order first seen, at
// most `maxEvents`.
std::vector<std::string> eventSlugs(const std::vector<Market>& markets);

// The markets of the list that take part in the scan without an event read: Kalshi's and
// Polymarket US's.
std::int64_t otherVenueMarkets(const std::vector<Market>& markets);

}  // namespace ondrika::MistakeScan
