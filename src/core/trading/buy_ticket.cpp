#include "core/trading/buy_ticket.h"

#include <algorithm>
#include <cmath>

#include <fmt/printf.h>

#include "core/models/market.h"
#include "core/trading/paper_ledger.h"
#include "core/trading/polymarket_trader.h"
#include "core/trading/ticket_rounding.h"
#include "core/util/figures.h"
#include "core/util/json_records.h"

namespace ondrika {

using namespace TicketRounding;

const char* rawValue(BuyAmountMode mode) { return mode == BuyAmountMode::dollars ? "dollars" : "shares"; }

std::optional<BuyAmountMode> buyAmountMode(std::string_view raw) {
    return json::caseOf(raw, allBuyAmountModes, [](BuyAmountMode mode) { return rawValue(mode); });
}

namespace {

std::string dollars(double amount) {
    // Appended rather than `"$" + grouped(...)`: GCC 12 at -O3 sees a false overlap in the
    // prepending form and stops the optimised build (-Werror=restrict).
    std::string text = "$";
    text += Figures::grouped(amount, 2);
    return text;
}

}  // namespace

std::string BuyProblem::message() const {
    switch (kind) {
    case Kind::noSeller: return "No one is selling this side right now.";
    case Kind::aboveCap:
        return "The price is " + BuyTicket::cents(first) + ", above " + BuyTicket::cents(second) +
               ", the most this analysis says it's worth. The order wouldn't fill.";
    case Kind::underOneDollar: return "Polymarket's smallest order is $1.";
    case Kind::belowMinimum:
        return "Polymarket's minimum here is " + BuyTicket::number(first) + " shares (about " + dollars(second) + ").";
    case Kind::paperCash: return "You have " + dollars(first) + " of practice money left.";
    case Kind::overLimit: return "That's over your $" + BuyTicket::number(first) + " per-trade limit.";
    case Kind::insufficient: return "You have " + dollars(first) + " on Polymarket. That's " + dollars(second) + " short.";
    }
    return "";
}

namespace BuyTicket {

int tickDecimals(double tick) { return PolymarketTrader::decimals(usableTick(tick)).price; }

int sharePrecision(double tick) { return tickDecimals(tick) + 2; }

std::string cents(double price) {
    const double value = price * 100;
    return std::abs(value - std::round(value)) <= 0.05 ? fmt::sprintf("%.0f¢", value) : fmt::sprintf("%.1f¢", value);
}

std::string number(double value) {
    return Figures::grouped(value, std::abs(value - std::round(value)) <= 0.005 ? 0 : 2);
}

std::string website(const Endpoints& endpoints) {
    std::string_view address = endpoints.polymarketWeb;
    for (const std::string_view scheme : {"https://", "http://"}) {
        if (address.starts_with(scheme)) {
            address.remove_prefix(scheme.size());
            break;
        }
    }
    while (address.ends_with('/')) address.remove_suffix(1);
    return std::string(address);
}

double allIn(double price, double rate) { return price + (1 - price) * (price * rate); }

double alignDown(double price, double tick) {
    const double step = usableTick(tick);
    const double scale = std::pow(10.0, tickDecimals(step));
    return floorTo(step * std::floor(price / step + nudge), scale);
}

LimitPrice limitPrice(double ask, double slippage, double tick, std::optional<double> cap) {
    const double step = usableTick(tick);
    double limit = alignDown(ask + std::max(slippage, 0.0), step);
    bool capped = false;
    if (cap && limit > *cap + 1e-12) {
        limit = alignDown(*cap, step);
        capped = true;
    }
    return {std::min(alignDown(1 - step, step), std::max(step, limit)), capped};
}

std::optional<double> suggestedMaxPrice(double fair, double rate, double tick) {
    const double step = usableTick(tick);
    const double scale = std::pow(10.0, tickDecimals(step));
    double price = alignDown(std::min(1 - step, fair), step);
    while (price >= step - 1e-12) {
        if (price + rate * price * (1 - price) < fair - 1e-12) return price;
        const double next = floorTo(step * std::floor((price - step) / step + nudge), scale);
        // A tick far finer than the grid's decimals would never move; stop rather than spin.
        if (!(next < price)) break;
        price = next;
    }
    return std::nullopt;
}

std::optional<BuyQuote> quote(std::optional<double> ask, double tick, double feeRate, double amount,
                              BuyAmountMode mode, double slippage, std::optional<double> cap) {
    if (!ask || !(*ask > 0 && *ask < 1) || !(amount > 0)) return std::nullopt;
    BuyQuote q;
    q.ask = *ask;
    q.tick = usableTick(tick);
    q.feeRate = feeRate < 0 ? 0 : feeRate;
    const LimitPrice limit = limitPrice(q.ask, slippage, q.tick, cap);
    q.limit = limit.price;
    q.capped = limit.capped;

    q.spend = mode == BuyAmountMode::shares ? ceilTo(floorTo(amount, 100) * q.ask, 100)
                                            : floorTo(amount / (1 + q.feeRate * (1 - q.ask)), 100);
    if (!(q.spend > 0)) return std::nullopt;

    q.feePerShare = q.feeRate * q.ask * (1 - q.ask);
    q.costPerShare = q.ask + q.feePerShare;
    const double exactShares = q.spend / q.ask;
    const double exactFee = q.feePerShare * exactShares;
    q.shares = floorTo(exactShares, 100);
    q.fee = roundCents(exactFee);
    q.total = roundCents(q.spend + exactFee);
    q.minShares = floorTo(q.spend / q.limit, std::pow(10.0, sharePrecision(q.tick)));
    const double feeAtLimit = q.feeRate * q.limit * (1 - q.limit) * q.minShares;
    q.worstTotal = ceilTo(std::max(q.spend + feeAtLimit, q.spend + exactFee), 100);
    return q;
}

std::optional<BuyProblem> problem(const std::optional<BuyQuote>& quote, std::optional<double> ask,
                                  std::optional<double> cap, double minOrderSize, std::optional<double> maxTrade,
                                  std::optional<double> balance, std::optional<double> paperCash) {
    if (!ask) return BuyProblem::noSeller();
    if (cap && *ask > *cap + 1e-9) return BuyProblem::aboveCap(*ask, *cap);
    if (!quote) return std::nullopt;
    if (quote->spend < 1) return BuyProblem::underOneDollar();
    if (minOrderSize > quote->minShares + 1e-9) {
        return BuyProblem::belowMinimum(minOrderSize, ceilTo(minOrderSize * quote->costPerShare, 100));
    }
    if (paperCash) {
        if (quote->total > *paperCash + 1e-9) return BuyProblem::paperCash(*paperCash);
        return std::nullopt;
    }
    if (maxTrade && quote->total > *maxTrade + 1e-9) return BuyProblem::overLimit(*maxTrade);
    if (balance && quote->total > *balance + 1e-9) {
        return BuyProblem::insufficient(*balance, ceilTo(quote->total - *balance, 100));
    }
    return std::nullopt;
}

double maxAmount(std::optional<double> balance, std::optional<double> maxTrade) {
    if (!balance && !maxTrade) return defaultMaxTrade;
    const double most = balance && maxTrade ? std::min(*balance, *maxTrade) : balance ? *balance : *maxTrade;
    return floorTo(std::max(most, 0.0), 100);
}

PaperPosition practiceFill(const BuyQuote& quote, PaperLedger& ledger, const Market& market, std::int64_t side,
                           const std::optional<std::string>& note, TimePoint at) {
    std::string name = side == 0 ? "Yes" : "No";
    std::optional<std::string> tokenID;
    if (side >= 0 && std::size_t(side) < market.outcomes.size()) {
        name = market.outcomes[std::size_t(side)].name;
        tokenID = market.outcomes[std::size_t(side)].tokenID;
    }
    return ledger.buy(market.id(), market.question, name, tokenID, quote.costPerShare, quote.total,
                      PaperPosition::Source::manual, note, at);
}

Outcome outcome(const OrderResult& result, double wantedShares) {
    return OrderOutcome::read(result, wantedShares, false);
}

std::optional<std::string> realGate(bool connected, bool enabled, const std::optional<Geoblock::Status>& geo) {
    if (!enabled) return "Real buying is switched off in Settings. Practice still works.";
    if (!connected) return "Connect your Polymarket account in Settings to buy with real money. Practice still works.";
    if (!geo) return "Checking that Polymarket accepts orders from your location…";
    switch (geo->kind) {
    case Geoblock::Status::Kind::unknown:
        return "Couldn't confirm with Polymarket that orders are allowed from your location, so real buying is off "
               "for now. Practice still works.";
    case Geoblock::Status::Kind::allowed: return std::nullopt;
    case Geoblock::Status::Kind::blocked: break;
    }
    const std::string& code = geo->country;
    return "Polymarket doesn't accept new orders from your location" + (code.empty() ? "" : " (" + code + ")") +
           ", so real buying is off. " + (Geoblock::closeOnly(code) ? "You can still sell what you hold. " : "") +
           "Practice still works.";
}

}  // namespace BuyTicket
}  // namespace ondrika
