#include "core/trading/sell_ticket.h"

#include <algorithm>
#include <cmath>

#include "core/trading/paper_ledger.h"
#include "core/trading/polymarket_trader.h"
#include "core/trading/ticket_rounding.h"
#include "core/trading/trading_error.h"
#include "core/util/json.h"
#include "core/util/text.h"

namespace ondrika {

using namespace TicketRounding;

namespace {

// The dollars the exchange guarantees for selling `shares` down to `floor`, from the very amounts
// a real order would carry; 0 when they cannot be worked out.
double guaranteedDollars(double shares, double floor, double tick) {
    try {
        const std::string taker = PolymarketTrader::marketSellAmounts(shares, floor, tick).taker;
        return json::numberFromText(taker).value_or(0) / 1'000'000;
    } catch (const TradingError&) {
        return 0;
    }
}

}  // namespace

std::string SellProblem::message() const {
    switch (kind) {
    case Kind::nothingHeld:
        return practice ? "You have no practice shares of this. Practice sells come from your practice portfolio."
                        : "Your Polymarket account doesn't hold shares of this.";
    case Kind::noBuyer: return "No one is buying this side right now.";
    case Kind::moreThanHeld: return "You hold " + BuyTicket::number(shares) + " shares.";
    case Kind::belowMinimum: return "Polymarket's minimum here is " + BuyTicket::number(shares) + " shares.";
    }
    return "";
}

namespace SellTicket {

double alignUp(double price, double tick) {
    const double step = usableTick(tick);
    const double scale = std::pow(10.0, BuyTicket::tickDecimals(step));
    return ceilTo(step * std::ceil(price / step - nudge), scale);
}

double floorPrice(double bid, double slippage, double tick) {
    const double step = usableTick(tick);
    return std::max(step, std::min(BuyTicket::alignDown(bid, step), alignUp(bid - std::max(slippage, 0.0), step)));
}

double shares(double fraction, double held) {
    const double part = fraction > 0 ? std::min(fraction, 1.0) : 0;
    return floorTo(part * (held > 0 ? held : 0), 100);
}

std::optional<SellQuote> quote(std::optional<double> bid, double tick, double feeRate, double shares,
                               double slippage) {
    if (!bid || !(*bid > 0 && *bid < 1)) return std::nullopt;
    SellQuote q;
    q.shares = floorTo(shares, 100);
    if (!(q.shares > 0)) return std::nullopt;
    q.bid = *bid;
    q.tick = usableTick(tick);
    q.feeRate = feeRate < 0 ? 0 : feeRate;
    q.floor = floorPrice(q.bid, slippage, q.tick);

    q.feePerShare = q.feeRate * q.bid * (1 - q.bid);
    const double exactGross = q.shares * q.bid;
    const double exactFee = q.feePerShare * q.shares;
    q.gross = roundCents(exactGross);
    q.fee = roundCents(exactFee);
    q.proceeds = roundCents(exactGross - exactFee);
    const double feeAtFloor = q.shares * q.feeRate * q.floor * (1 - q.floor);
    q.worstProceeds = std::max(0.0, floorTo(guaranteedDollars(q.shares, q.floor, q.tick) - feeAtFloor, 100));
    return q;
}

std::optional<SellProblem> problem(const std::optional<SellQuote>& quote, std::optional<double> bid,
                                   std::optional<double> held, double minOrderSize, bool practice) {
    if (held && *held < 0.01) return SellProblem::nothingHeld(practice);
    if (!bid) return SellProblem::noBuyer();
    if (!quote) return std::nullopt;
    if (held && quote->shares > floorTo(*held, 100) + 1e-9) return SellProblem::moreThanHeld(floorTo(*held, 100));
    if (quote->shares + 1e-9 < minOrderSize) return SellProblem::belowMinimum(minOrderSize);
    return std::nullopt;
}

double practiceSell(const SellQuote& quote, PaperLedger& ledger, const std::string& tokenID, TimePoint at) {
    return ledger.sell(tokenID, quote.shares, quote.proceeds / quote.shares, at);
}

Outcome outcome(const OrderResult& result, double wantedShares) {
    return OrderOutcome::read(result, wantedShares, true);
}

BuyTicket::PlainError plain(std::string_view error, bool holdingCovers, std::optional<SignatureType> accountType,
                            const Endpoints& endpoints) {
    using BuyTicket::mentions;
    const std::string lowered = Text::lowercase(error);
    if (mentions(lowered, {"allowance", "not enough balance", "insufficient"})) {
        // With the shares there, a refusal over funds means the venue's approval is missing.
        if (holdingCovers || (mentions(lowered, {"allowance"}) && !mentions(lowered, {"balance"}))) {
            return {approvalHelp(endpoints), true};
        }
        return {"Your account doesn't hold that many shares any more. Refresh your positions and try again.", false};
    }
    if (mentions(lowered, {"lower than the minimum", "min_size", "minimum size", "size_too_small"})) {
        return {"That's below Polymarket's minimum order for this market. Sell more shares, or sell on " +
                    BuyTicket::website(endpoints) + ".",
                false};
    }
    if (mentions(lowered, {"no orders found to match", "couldn't be fully filled", "not filled", "fok", "fak",
                           "no match"})) {
        return {"The price dropped below your floor before the order arrived, so nothing was sold. Check the new "
                "price and try again.",
                false};
    }
    if (mentions(lowered, {"timed out", "offline", "could not connect", "network"})) {
        return {"Couldn't reach Polymarket. Check your connection. Nothing was sold.", false};
    }
    return BuyTicket::plain(error, false, accountType, endpoints);
}

std::optional<std::string> realGate(bool connected, bool enabled, const std::optional<Geoblock::Status>& geo) {
    if (!enabled) return "Real orders are switched off in Settings. Practice still works.";
    if (!connected) return "Connect your Polymarket account in Settings to sell with real money. Practice still works.";
    if (!geo) return "Checking that Polymarket accepts orders from your location…";
    switch (geo->kind) {
    case Geoblock::Status::Kind::unknown:
        return "Couldn't confirm with Polymarket that orders are allowed from your location, so real selling is off "
               "for now. Practice still works.";
    case Geoblock::Status::Kind::allowed: return std::nullopt;
    case Geoblock::Status::Kind::blocked: break;
    }
    const std::string& code = geo->country;
    if (Geoblock::closeOnly(code)) return std::nullopt;
    return "Polymarket doesn't accept any orders from your location" + (code.empty() ? "" : " (" + code + ")") +
           ", not even sells, so real selling is off. Practice still works.";
}

std::optional<std::string> closeOnlyNote(const std::optional<Geoblock::Status>& geo) {
    if (!geo || geo->kind != Geoblock::Status::Kind::blocked || !Geoblock::closeOnly(geo->country)) return std::nullopt;
    return "Polymarket only lets your location (" + geo->country +
           ") close positions: you can sell what you hold, but not buy.";
}

std::string approvalHelp(const Endpoints& endpoints) {
    return "Polymarket needs a one-time approval before this account can sell through other apps. Sign in on " +
           BuyTicket::website(endpoints) +
           " and sell any small amount there once (it asks you to approve), then try again here. Ondrika never makes "
           "that approval itself.";
}

}  // namespace SellTicket
}  // namespace ondrika
