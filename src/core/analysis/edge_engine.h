#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/models/market.h"
#include "core/util/json.h"

namespace ondrika::EdgeEngine {

// A market's microstructure signals. Money in dollars, prices in 0 to 1.
struct Signals {
    double liquidityScore = 0;                // 0 at 1,000 dollars of liquidity or less, 1 at 1,000,000
    std::optional<double> spread;             // best ask minus best bid
    double turnover = 0;                      // 24-hour volume / liquidity
    double momentum = 0;                      // the first outcome's 24-hour change
    std::optional<double> daysToResolution;   // negative once the end date has passed
    double whaleNetFlow = 0;                  // net dollars of large trades toward the first outcome
    friend bool operator==(const Signals&, const Signals&) = default;
};

// The chosen bet.
struct Pick {
    // Position in the market's outcomes, from 0. A pick read back from a document may hold any
    // number: look the outcome up with pickedOutcome, never by indexing directly.
    std::int64_t outcomeIndex = 0;
    std::string outcomeName;
    double price = 0;        // all-in entry price per share, taker fee included
    double fair = 0;         // fair probability of the outcome
    double edge = 0;         // fair - price
    double evPerDollar = 0;  // expected profit per dollar staked
    double kelly = 0;        // Kelly fraction of the bankroll, never below 0
    double score = 0;        // 0 to 100
    friend bool operator==(const Pick&, const Pick&) = default;
};

// Stored forms. Signals: "spread" and "daysToResolution" are left out when absent and optional
// when read; every other key of both records is required.
Json toJson(const Signals& signals);
Json toJson(const Pick& pick);
Signals signalsFromJson(const Json& json);  // throws DecodeError naming the key
Pick pickFromJson(const Json& json);        // throws DecodeError naming the key

// The market's outcome the pick names, or nullptr when its index lies outside the outcomes.
const Outcome* pickedOutcome(const Market& market, const Pick& pick);

}  // namespace ondrika::EdgeEngine
