#include "core/trading/copy_trader.h"

#include <algorithm>
#include <cmath>

#include <fmt/printf.h>

#include "core/models/trades.h"
#include "core/trading/ticket_rounding.h"
#include "core/util/date_text.h"
#include "core/util/text.h"

namespace ondrika::CopyTrader {

CopyDecision decide(const PublicTrade& trade, const CopyRules& rules, double spentToday, TimePoint now) {
    if (!rules.enabled) return CopyDecision::skip("Copy trading is off");
    if (!rules.wallets.contains(Text::lowercase(trade.wallet))) return CopyDecision::skip("Not a copied wallet");
    if (trade.side == TradeSide::sell) return CopyDecision::skip("Sells aren't copied");
    if (rules.minWhaleNotional > trade.size * trade.price) {
        return CopyDecision::skip(fmt::sprintf("Trade under $%.0f", rules.minWhaleNotional));
    }
    if (secondsSinceEpoch(now) - secondsSinceEpoch(trade.timestamp) > rules.maxTradeAgeSeconds) {
        return CopyDecision::skip("Trade too old to chase");
    }
    if (trade.price < rules.minPrice || trade.price > rules.maxPrice) {
        return CopyDecision::skip(fmt::sprintf("Price %.0f¢ outside your %.0f–%.0f¢ range", trade.price * 100,
                                               rules.minPrice * 100, rules.maxPrice * 100));
    }
    const double remaining = rules.dailyCapUSD - spentToday;
    if (!(remaining >= 1)) return CopyDecision::skip("Daily limit reached");
    const double usd = TicketRounding::floorTo(std::min(remaining, rules.perTradeUSD), 100);
    const double maxPrice = std::round(std::min(trade.price + rules.maxSlippage, 0.99) * 10000) / 10000;
    return CopyDecision::place(usd, maxPrice);
}

double spentToday(const std::vector<CopyLogEntry>& log, bool live, TimePoint now) {
    double spent = 0;
    for (const CopyLogEntry& entry : log) {
        // An amount no copy can have spent (a negative one, edited by hand) never gives spend back.
        if (!(entry.usd >= 0)) continue;
        if (entry.ok && entry.live == live && DateText::sameDay(entry.date, now)) spent += entry.usd;
    }
    return spent;
}

CopyDecision decide(const PublicTrade& trade, const CopyRules& rules, const std::vector<CopyLogEntry>& log,
                    const Clock& clock) {
    const TimePoint now = clock.now();
    return decide(trade, rules, spentToday(log, rules.liveOrders, now), now);
}

}  // namespace ondrika::CopyTrader
