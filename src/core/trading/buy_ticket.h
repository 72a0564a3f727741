#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "core/models/endpoints.h"
#include "core/trading/geoblock.h"
#include "core/trading/order_outcome.h"
#include "core/trading/signature_type.h"
#include "core/util/clock.h"

namespace ondrika {

struct Market;
struct OrderResult;
struct PaperLedger;
struct PaperPosition;

enum class BuyAmountMode { dollars, shares };
inline constexpr BuyAmountMode allBuyAmountModes[] = {BuyAmountMode::dollars, BuyAmountMode::shares};
const char* rawValue(BuyAmountMode mode);  // "dollars", "shares"
std::optional<BuyAmountMode> buyAmountMode(std::string_view raw);

// One buy worked out at the best ask. Money in dollars, prices in dollars a share.
struct BuyQuote {
    double ask = 0;
    double limit = 0;         // the most a share may cost, on the tick grid
    double tick = 0.01;
    double feeRate = 0;       // never below 0
    double feePerShare = 0;   // at the ask, not rounded
    double costPerShare = 0;  // ask + feePerShare
    double shares = 0;        // expected at the ask, floored to hundredths
    double spend = 0;         // dollars that buy shares, whole cents
    double fee = 0;           // rounded to cents
    double total = 0;         // spend + the unrounded fee, rounded to cents
    double minShares = 0;     // guaranteed even at the limit, floored to the tick's share precision
    double worstTotal = 0;    // the most the buy can cost, rounded up to cents
    bool capped = false;      // the limit was lowered to the cap

    double payout() const { return shares; }  // a winning share pays a dollar
    double slippage() const { return limit > ask ? limit - ask : 0; }
    friend bool operator==(const BuyQuote&, const BuyQuote&) = default;
};

// The first reason a buy can't go ahead, in the order problem() looks for them.
struct BuyProblem {
    enum class Kind { noSeller, aboveCap, underOneDollar, belowMinimum, paperCash, overLimit, insufficient };
    Kind kind = Kind::noSeller;
    // The case's numbers in order: aboveCap (ask, cap), belowMinimum (minShares, about), paperCash
    // (cash), overLimit (max), insufficient (balance, shortfall); 0 where a case has none.
    double first = 0;
    double second = 0;

    static BuyProblem noSeller() { return {Kind::noSeller, 0, 0}; }
    static BuyProblem aboveCap(double ask, double cap) { return {Kind::aboveCap, ask, cap}; }
    static BuyProblem underOneDollar() { return {Kind::underOneDollar, 0, 0}; }
    static BuyProblem belowMinimum(double minShares, double about) { return {Kind::belowMinimum, minShares, about}; }
    static BuyProblem paperCash(double cash) { return {Kind::paperCash, cash, 0}; }
    static BuyProblem overLimit(double max) { return {Kind::overLimit, max, 0}; }
    static BuyProblem insufficient(double balance, double shortfall) {
        return {Kind::insufficient, balance, shortfall};
    }

    std::string message() const;
    friend bool operator==(const BuyProblem&, const BuyProblem&) = default;
};

// The arithmetic and wording of every buy, practice or real. Pure functions, except practiceFill,
// which books into the ledger it is given. No network.
namespace BuyTicket {

using Outcome = OrderOutcome;

// A failed real order in plain words, and whether the account must first give the venue its
// one-time approval.
struct PlainError {
    std::string message;
    bool needsApproval = false;
    friend bool operator==(const PlainError&, const PlainError&) = default;
};

struct LimitPrice {
    double price = 0;
    bool capped = false;
    friend bool operator==(const LimitPrice&, const LimitPrice&) = default;
};

inline constexpr const char* orderType = "FAK";
inline constexpr double defaultMaxTrade = 100;
inline constexpr double presets[] = {10, 25, 50, 100};
inline constexpr double slippageChoices[] = {0, 0.01, 0.02, 0.05};

// Price decimals of a tick: 0.1 has 1; 0.001 and 0.005 have 3; 0.0001 and 0.0025 have 4; any
// other has 2 (a tick not above 0 counts as 0.01). Shares are kept to two more places.
int tickDecimals(double tick);
int sharePrecision(double tick);

// "53.5¢", "50¢": whole cents when within 0.05 of them, else one decimal.
std::string cents(double price);
// "5", "4.50", "1,500": no decimals when within 0.005 of a whole number, else two; thousands grouped.
std::string number(double value);
// The venue's website as sentences name it ("polymarket.com").
std::string website(const Endpoints& endpoints = Endpoints());

// price + (1 - price) x price x rate: one share with its fee.
double allIn(double price, double rate);
// The price moved down onto the tick grid.
double alignDown(double price, double tick);
// alignDown(ask + slippage), lowered to the cap when above it, kept within one tick and the top step.
LimitPrice limitPrice(double ask, double slippage, double tick, std::optional<double> cap);
// The highest price on the grid at which a share with its fee still costs less than `fair`.
std::optional<double> suggestedMaxPrice(double fair, double rate, double tick);

// No quote without an ask strictly between 0 and 1, or without a positive amount and spend. In
// dollars mode the amount includes the fee.
std::optional<BuyQuote> quote(std::optional<double> ask, double tick, double feeRate, double amount,
                              BuyAmountMode mode, double slippage, std::optional<double> cap);
// A practice buy when paperCash is given, else a real one.
std::optional<BuyProblem> problem(const std::optional<BuyQuote>& quote, std::optional<double> ask,
                                  std::optional<double> cap, double minOrderSize, std::optional<double> maxTrade,
                                  std::optional<double> balance, std::optional<double> paperCash);
// 100 with neither; else the smaller of those given, at least 0, floored to cents.
double maxAmount(std::optional<double> balance, std::optional<double> maxTrade);

// Books the quote into the ledger at its all-in price (cost a share, total as the stake), source
// manual, on the market's outcome at `side` (else "Yes" for 0 and "No" otherwise, without token).
// Throws PaperError, leaving the ledger as it was.
PaperPosition practiceFill(const BuyQuote& quote, PaperLedger& ledger, const Market& market, std::int64_t side,
                           const std::optional<std::string>& note, TimePoint at);

// The venue's reply to a real buy (see OrderOutcome::read).
Outcome outcome(const OrderResult& result, double wantedShares);

// True when `lowered` contains any of the fragments: how every plain wording of a venue, relayer
// or network error (buying, selling, collecting) reads the raw text.
bool mentions(std::string_view lowered, std::initializer_list<std::string_view> fragments);

// A raw venue, relayer or network error in plain words, by lower-case fragment groups; the raw
// text (less "Polymarket said: ") as the last resort.
PlainError plain(std::string_view error, bool balanceCovers, std::optional<SignatureType> accountType,
                 const Endpoints& endpoints = Endpoints());

// The sentence that stops a real buy, or nothing when real buying is open.
std::optional<std::string> realGate(bool connected, bool enabled, const std::optional<Geoblock::Status>& geo);

std::string approvalHelp(const Endpoints& endpoints = Endpoints());
std::string depositWalletSignatureHelp(const Endpoints& endpoints = Endpoints());

}  // namespace BuyTicket
}  // namespace ondrika
