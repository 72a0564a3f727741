#include <algorithm>
#include <cmath>

#include "core/engine/edge_engine.h"
#include "core/util/tolerance.h"
#include "core/venues/kalshi_fees.h"

namespace ondrika::EdgeEngine {
namespace {

bool inUnitInterval(double price) { return price > 0 && price < 1; }

}  // namespace

Signals signals(const Market& market, double whaleNetFlow, TimePoint now) {
    Signals result;
    result.liquidityScore = std::min(std::max((std::log10(std::max(market.liquidity, 1.0)) - 3) / 3, 0.0), 1.0);
    if (market.bestBid && market.bestAsk && *market.bestBid <= *market.bestAsk) {
        result.spread = *market.bestAsk - *market.bestBid;
    }
    result.turnover = market.liquidity > 0 ? market.volume24h / market.liquidity : 0;
    result.momentum = market.priceChange24h.value_or(0);
    if (const auto seconds = market.timeToResolution(now)) result.daysToResolution = *seconds / 86400;
    result.whaleNetFlow = whaleNetFlow;
    return result;
}

double expectedValuePerDollar(double price, double fair, double feeRate) {
    return inUnitInterval(price) ? fair / price - 1 - feeRate : 0;
}

double edge(double price, double fair) { return fair - price; }

double kellyFraction(double price, double fair) {
    if (!inUnitInterval(price)) return 0;
    const double kelly = (fair - price) / (1 - price);
    return kelly >= 0 ? kelly : 0;
}

double suggestedStake(double bankroll, double price, double fair, double kellyMultiplier, double maxFraction) {
    const double dollars = bankroll * std::min(maxFraction, kellyMultiplier * kellyFraction(price, fair));
    // A decimal half cent (1000 x 0.012345) lands a hair below the half in binary: count a value
    // within the tolerance of the half as the half, so that it rounds away from zero.
    const double cents = dollars * 100;
    return std::round(cents + std::copysign(Tolerance::epsilon * std::max(1.0, std::abs(cents)), cents)) / 100;
}

double calibratedPrior(double price, double k) {
    const double q = std::min(std::max(price, 0.001), 0.999);
    return 1 / (1 + std::exp(-k * std::log(q / (1 - q))));
}

double timeFactor(const std::optional<double>& days) {
    if (!days) return 0.5;
    if (*days < 0.04) return 0;
    if (*days <= 30) return 1;
    return std::max(1 - (*days - 30) / 335, 0.2);
}

double takerFee(double price, double rate) { return rate * price * (1 - price); }

double kalshiTakerFee(double price, double rate) {
    // One contract's share of a 100-contract order's fee, which Kalshi rounds up to the cent.
    return KalshiFees::fee(price, 100, rate) / 100;
}

std::optional<Pick> bestPick(const Market& market, const std::vector<double>& fairByOutcome, const Signals& signals,
                             double takerFeeRate, double entryCost) {
    if (fairByOutcome.size() != market.outcomes.size()) return std::nullopt;
    const double spreadPenalty = 0.25 * std::min(signals.spread.value_or(0.02) / 0.1, 1.0);
    const double time = timeFactor(signals.daysToResolution);
    std::optional<Pick> best;
    for (std::size_t i = 0; i < market.outcomes.size(); ++i) {
        const Outcome& outcome = market.outcomes[i];
        const double entry = i == 0 && market.bestAsk ? *market.bestAsk : outcome.price + entryCost;
        if (!(entry > 0.01 && entry < 0.99)) continue;
        const double fee = market.venue == Venue::kalshi ? kalshiTakerFee(entry, takerFeeRate)
                                                         : takerFee(entry, takerFeeRate);
        const double price = entry + fee;
        if (!inUnitInterval(price)) continue;
        const double fair = fairByOutcome[i];
        const double ev = fair / price - 1;
        if (!(ev > 0)) continue;
        const double kelly = std::max((fair - price) / (1 - price), 0.0);
        const double flow = std::tanh((i == 0 ? signals.whaleNetFlow : -signals.whaleNetFlow) / 25000);
        const double raw = 0.2 * signals.liquidityScore + 0.45 * std::min(4 * ev, 1.0) + 0.15 * time +
                           0.2 * (0.5 + 0.5 * flow) - spreadPenalty;
        const double score = raw >= 1 ? 100 : std::round(std::max(raw, 0.0) * 100);
        if (!best || score > best->score) {
            best = Pick{static_cast<std::int64_t>(i), outcome.name, price, fair, fair - price, ev, kelly, score};
        }
    }
    return best;
}

}  // namespace ondrika::EdgeEngine
