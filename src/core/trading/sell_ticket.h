#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/trading/buy_ticket.h"

namespace ondrika {

// One sale of held shares worked out at the best bid. Money in dollars, prices in dollars a share.
struct SellQuote {
    double bid = 0;
    double floor = 0;          // the least a share may bring, on the tick grid
    double tick = 0.01;
    double feeRate = 0;        // never below 0
    double feePerShare = 0;    // at the bid, not rounded
    double shares = 0;         // floored to hundredths
    double gross = 0;          // shares x bid, rounded to cents
    double fee = 0;            // rounded to cents
    double proceeds = 0;       // gross less fee from the unrounded parts, rounded to cents
    double worstProceeds = 0;  // the least the sale can bring, floored to cents, at least 0

    double slippage() const { return bid > floor ? bid - floor : 0; }
    double netPerShare() const { return bid - feePerShare; }
    friend bool operator==(const SellQuote&, const SellQuote&) = default;
};

// The first reason a sale can't go ahead, in the order problem() looks for them.
struct SellProblem {
    enum class Kind { nothingHeld, noBuyer, moreThanHeld, belowMinimum };
    Kind kind = Kind::noBuyer;
    bool practice = false;  // nothingHeld
    double shares = 0;      // moreThanHeld: the shares held; belowMinimum: the minimum

    static SellProblem nothingHeld(bool practice) { return {Kind::nothingHeld, practice, 0}; }
    static SellProblem noBuyer() { return {Kind::noBuyer, false, 0}; }
    static SellProblem moreThanHeld(double held) { return {Kind::moreThanHeld, false, held}; }
    static SellProblem belowMinimum(double minShares) { return {Kind::belowMinimum, false, minShares}; }

    std::string message() const;
    friend bool operator==(const SellProblem&, const SellProblem&) = default;
};

// The arithmetic and wording of selling held shares, practice or real, on the buy ticket's price
// grid, number wording, reply reading and error wording. Pure, except practiceSell.
namespace SellTicket {

using Outcome = OrderOutcome;

inline constexpr const char* orderType = "FAK";
inline constexpr double presets[] = {0.25, 0.5, 1.0};  // fractions of the shares held
inline constexpr double slippageChoices[] = {0, 0.01, 0.02, 0.05};

// The price moved up onto the tick grid.
double alignUp(double price, double tick);
// The larger of one tick and the smaller of the bid's own step and bid - slippage moved up.
double floorPrice(double bid, double slippage, double tick);
// The fraction (clamped to 0..1) of the shares held (at least 0), floored to hundredths.
double shares(double fraction, double held);

// No quote without a bid strictly between 0 and 1, or without shares once floored to hundredths.
// The worst case comes from the exchange's own sell amounts at the floor.
std::optional<SellQuote> quote(std::optional<double> bid, double tick, double feeRate, double shares,
                               double slippage);
std::optional<SellProblem> problem(const std::optional<SellQuote>& quote, std::optional<double> bid,
                                   std::optional<double> held, double minOrderSize, bool practice);

// Sells the quote's shares from the ledger at its proceeds a share; returns the dollars credited.
// Throws PaperError, leaving the ledger as it was.
double practiceSell(const SellQuote& quote, PaperLedger& ledger, const std::string& tokenID, TimePoint at);

// The venue's reply to a real sell: shares given are its making amount, dollars its taking amount.
Outcome outcome(const OrderResult& result, double wantedShares);

// A failed sale in plain words: the sell's own groups first, then the buy ticket's mapping.
BuyTicket::PlainError plain(std::string_view error, bool holdingCovers, std::optional<SignatureType> accountType,
                            const Endpoints& endpoints = Endpoints());

// The sentence that stops a real sell, or nothing. A close-only place may sell.
std::optional<std::string> realGate(bool connected, bool enabled, const std::optional<Geoblock::Status>& geo);
// For a close-only place, the note that selling works but buying does not.
std::optional<std::string> closeOnlyNote(const std::optional<Geoblock::Status>& geo);

std::string approvalHelp(const Endpoints& endpoints = Endpoints());

}  // namespace SellTicket
}  // namespace ondrika
