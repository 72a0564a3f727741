#pragma once

#include <cstdint>
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/models/endpoints.h"
#include "core/models/market.h"
#include "core/models/trades.h"
#include "core/trading/eth_wallet.h"
#include "core/trading/signature_type.h"
#include "core/util/clock.h"

namespace ondrika {

struct AnalysisReport;

// The checks and wording of real-money trading that need no keyring, network or state: what the
// state object's connect, gates, panels and real orders decide before and after they call the
// exchange. Pure functions.
namespace RealTrading {

// Money compared with this much slack, so a total that is a rounding hair above a limit passes.
inline constexpr double tolerance = 0.000000001;
// Seconds a lost order answer holds back further orders.
inline constexpr double uncertainWindowSeconds = 90;
// Seconds a location answer is reused without asking again.
inline constexpr double geoReuseSeconds = 600;
// The location check's idle timeout, in seconds.
inline constexpr double geoTimeoutSeconds = 10;

// What the exchange is told while an earlier real order has not answered yet.
inline constexpr const char* orderInFlight = "Another order is still waiting for Polymarket.";

// Leading and trailing spaces, tabs and other horizontal blanks removed; line breaks stay.
std::string trimBlanks(std::string_view text);

// The watched wallet as the data API's positions query takes it: the text trimmed of blanks when
// it is "0x" and 40 hex digits, else nothing.
std::optional<std::string> watchedWallet(std::string_view text);

// The account kind a stored number stands for: 0 to 3 as numbered, anything else a proxy wallet.
SignatureType accountKind(long long raw);

// What connecting an account will store, worked out before anything is asked or stored.
struct ConnectPlan {
    EthWallet wallet;    // from the key as accepted
    std::string funder;  // the wallet address as entered, trimmed; empty for the key's own address
    SignatureType kind;  // the kind actually stored (a recognised address overrides the choice)
};

// The key (trimmed of white space and line breaks) must be a valid private key; a kind other than
// eoa needs an address; an address must be "0x", 42 characters and hex; a deposit wallet must be
// one of the key's. Throws TradingError (badKey, notConfigured with the sentence) or the wallet's
// own SigningError. Names the venue's website in its sentences.
ConnectPlan planConnect(std::string_view privateKey, SignatureType chosen, std::string_view funder,
                        const Endpoints& endpoints = Endpoints());

// Token id (or "<market id>|<outcome name>" without one) to what a seller gets now: for a market
// of exactly two outcomes the best bid for the first and 1 - best ask for the second when known,
// otherwise the outcome's own price. Later markets replace earlier entries with the same key.
std::map<std::string, double> priceBook(const std::vector<Market>& markets);

// The shares of the first position holding this token (exact text), or nothing.
std::optional<double> realHeld(const std::vector<WalletPosition>& positions, std::string_view tokenID);

// The buy panel's outcome: the one asked for, else the report's pick, else its bet call's side, else 0.
std::int64_t buySide(std::optional<std::int64_t> side, const AnalysisReport* report, const Clock& clock);
// The report's pick index, when it has one.
std::optional<std::int64_t> pickSide(const AnalysisReport* report);
// The report's fair probability for each outcome of its market, 0 where its list is shorter.
std::vector<double> fairList(const AnalysisReport& report);

// The per-trade limit's sentence when `total` passes `maxTrade` by more than the tolerance.
std::optional<std::string> overLimit(double total, double maxTrade);
// The shortfall sentence when `total` passes `cash` by more than the tolerance; the shortfall is
// rounded up to whole cents.
std::optional<std::string> shortOfCash(double total, double cash);

// Whether a failed order's answer was lost on the way back: a time-out, a dropped connection, a
// reply that was no HTTP or could not be read, or a failed gateway in front of the exchange. The
// order may or may not have reached the exchange.
bool answerLost(const std::exception_ptr& error);
// What the user is told then.
std::string uncertainSentence(const Endpoints& endpoints = Endpoints());

// A failed buy or sell in one plain sentence, for every failure but a lost answer: a blocked
// trading error as it is; another trading error's text, or any other error's, through the buy
// (or, with `sell`, the sell) mapping. `covers` is whether the cash (or holding) was known to
// cover the order; it only counts for trading errors.
std::string plainFailure(const std::exception_ptr& error, bool sell, bool covers,
                         std::optional<SignatureType> accountType, const Endpoints& endpoints = Endpoints());

// The positions worth showing: more than 0.01 shares, in the order given.
std::vector<WalletPosition> keptPositions(std::vector<WalletPosition> positions);
// Largest current value first; equal values keep their order.
void sortByValue(std::vector<WalletPosition>& positions);

}  // namespace RealTrading
}  // namespace ondrika
