#pragma once

#include <string>
#include <vector>

#include "core/trading/copy_rules.h"
#include "core/util/clock.h"

namespace ondrika {

struct PublicTrade;

// What to do with one trade of a followed wallet.
struct CopyDecision {
    enum class Kind { place, skip };
    Kind kind = Kind::skip;
    double usd = 0;       // place: dollars to buy, floored to cents
    double maxPrice = 0;  // place: the limit price, at most 0.99, four decimals at most
    std::string reason;   // skip: why, as shown to the user

    static CopyDecision place(double usd, double maxPrice) { return {Kind::place, usd, maxPrice, {}}; }
    static CopyDecision skip(std::string reason) { return {Kind::skip, 0, 0, std::move(reason)}; }
    friend bool operator==(const CopyDecision&, const CopyDecision&) = default;
};

// Checks one public trade against the copy rules and what was spent today. No network, no orders.
namespace CopyTrader {

// The first failing check skips: rules off, not a copied wallet (compared lower-cased), a sell,
// under the smallest notional, older than the age limit, a price outside the range (both ends
// in), or less than a dollar left of the day's cap. Otherwise places min(left, per trade) dollars
// at the trade's price plus the slippage, capped at 0.99.
CopyDecision decide(const PublicTrade& trade, const CopyRules& rules, double spentToday, TimePoint now);

// Dollars of the copies that went through, of one kind (real or practice), dated on the same
// calendar day as `now` in the user's time zone.
double spentToday(const std::vector<CopyLogEntry>& log, bool live, TimePoint now);

// Both at the clock's time, for the kind the rules copy as: what the copy operation asks.
CopyDecision decide(const PublicTrade& trade, const CopyRules& rules, const std::vector<CopyLogEntry>& log,
                    const Clock& clock);

}  // namespace CopyTrader
}  // namespace ondrika
