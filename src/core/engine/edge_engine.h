#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/models/market.h"
#include "core/util/clock.h"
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
Signals signalsFromJson(JsonView json);  // throws DecodeError naming the key
Pick pickFromJson(JsonView json);        // throws DecodeError naming the key

// The market's outcome the pick names, or nullptr when its index lies outside the outcomes.
const Outcome* pickedOutcome(const Market& market, const Pick& pick);

// --- The arithmetic between fair probabilities and money. All pure; none fails. ---

// Signals from the market's liquidity, 24-hour volume, quotes, 24-hour change and end date;
// `whaleNetFlow` (dollars toward the first outcome) is carried unchanged.
Signals signals(const Market& market, double whaleNetFlow, TimePoint now);

// fair / price - 1 - feeRate, or 0 unless 0 < price < 1.
double expectedValuePerDollar(double price, double fair, double feeRate);
// fair - price.
double edge(double price, double fair);
// (fair - price) / (1 - price) when 0 < price < 1, never below 0.
double kellyFraction(double price, double fair);
// bankroll x min(maxFraction, kellyMultiplier x Kelly), in dollars rounded to the nearest cent.
double suggestedStake(double bankroll, double price, double fair, double kellyMultiplier, double maxFraction);
// The logistic calibration without a bias, on a price held to 0.001...0.999.
double calibratedPrior(double price, double k);
// How much the time to resolution favours a bet: 0.5 without a horizon, 0 below 0.04 days, 1 up to
// and including 30 days, then fading linearly to a floor of 0.2.
double timeFactor(const std::optional<double>& daysToResolution);
// Taker fee per share in dollars: rate x price x (1 - price).
double takerFee(double price, double rate);
// Kalshi's taker fee per contract: the fee of a 100-contract order rounded up to whole cents,
// divided back over the contracts. 0 unless rate > 0 and 0 < price < 1.
double kalshiTakerFee(double price, double rate);

// The single best outcome to buy, scored 0 to 100, or none. `fairByOutcome` is in market order;
// a count that differs from the outcomes gives none. No minimum edge and no veto are applied here:
// the caller drops a pick below its minimum edge or under a veto.
std::optional<Pick> bestPick(const Market& market, const std::vector<double>& fairByOutcome, const Signals& signals,
                             double takerFeeRate, double entryCost);

}  // namespace ondrika::EdgeEngine
