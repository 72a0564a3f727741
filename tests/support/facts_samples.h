#pragma once

#include "core/facts/market_facts.h"
#include "support/time_at.h"

namespace ondrika::testing {

// Market facts with every field, and every optional field of the spot price, present.
inline MarketFacts fullFacts() {
    return MarketFacts{
        .openedAt = at("2026-01-10T00:00:00Z"),
        .startsAt = at("2026-03-19T18:00:00Z"),
        .game = MarketFacts::GameState::upcoming,
        .score = "0-0",
        .move24h = -0.03,
        .move7d = 0.05,
        .spot = SpotPrice{.asset = "BTC", .name = "Bitcoin", .price = 64000, .source = "Coinbase",
                          .at = at("2026-03-01T11:59:00Z"), .strike = 70000, .volatility = 0.55,
                          .volatilityDays = 30, .roughYes = 0.22, .roughKind = "lognormal", .wanted = "Binance"},
        .high24h = 0.47,
        .low24h = 0.41,
        .dayStart = at("2026-02-28T12:10:00Z"),
        .burstFrom = 0.46,
        .burstTo = 0.42,
        .burstStart = at("2026-03-01T08:00:00Z"),
        .burstEnd = at("2026-03-01T10:00:00Z"),
    };
}

}  // namespace ondrika::testing
