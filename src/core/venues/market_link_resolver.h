#pragma once

#include <vector>

#include "core/models/market.h"
#include "core/util/cancel.h"
#include "core/venues/kalshi_client.h"
#include "core/venues/market_link.h"
#include "core/venues/polymarket_client.h"
#include "core/venues/polymarket_us_client.h"

namespace ondrika {

// Turns a pasted venue link into the markets it names, through the three venue clients: the
// one market when the link names one that exists, otherwise the markets of the linked event.
// The failures are the clients' own; the resolver adds none.
struct MarketLinkResolver {
    PolymarketClient polymarket;
    KalshiClient kalshi;
    PolymarketUSClient polymarketUS;

    // Event lists come by 24-hour volume, highest first; the several markets of a Polymarket US
    // event by the price of Yes, highest first; both sorts keep the venue's order among equals.
    std::vector<Market> resolve(const MarketLink& link, const CancelToken& cancel = {}) const;
};

}  // namespace ondrika
