#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/models/trades.h"
#include "core/util/cancel.h"
#include "core/util/clock.h"
#include "core/venues/polymarket_client.h"

namespace ondrika {

// Large traders on Polymarket's public trade feed: the big-money window, current outcome prices,
// followed wallets' new trades, wallet profiles and the net flow of a market's large trades.
// Operations that read nothing from the network are static and need no tracker value.
class WhaleTracker {
public:
    // One shaped window of the large-trade feed.
    struct FeedWindow {
        std::vector<PublicTrade> trades;  // without settlement prices, fills merged, newest first
        int fetched = 0;                  // trades the feed returned
        int settlementTrades = 0;         // fetched minus trades: left out or folded into a fill
        std::optional<TimePoint> since;   // the oldest fetched trade, left-out ones included
        bool capped = false;              // the feed may hold older trades than the window shows
        friend bool operator==(const FeedWindow&, const FeedWindow&) = default;
    };

    // One outcome token now.
    struct OutcomeNow {
        double price = 0;
        bool resolved = false;  // closed market, exactly one outcome at 1, every outcome at 0 or 1
        friend bool operator==(const OutcomeNow&, const OutcomeNow&) = default;
    };

    // A wallet's open positions in sum.
    struct WalletProfile {
        int openPositions = 0;
        double openValue = 0;      // dollars
        double unrealizedPnL = 0;  // dollars
        double winningShare = 0;   // 0...1, share of positions in profit
        friend bool operator==(const WalletProfile&, const WalletProfile&) = default;
    };

    PolymarketClient polymarket;

    explicit WhaleTracker(PolymarketClient polymarket) : polymarket(std::move(polymarket)) {}

    FeedWindow window(double minNotional, int limit, const CancelToken& cancel = {}) const;
    std::vector<PublicTrade> feed(double minNotional, int limit, const CancelToken& cancel = {}) const;

    // The current price of each outcome token the venue answers for; ids of failed requests are
    // missing. Never fails, except by cancellation.
    std::map<std::string, OutcomeNow> outcomesNow(const std::vector<std::string>& tokenIDs,
                                                  const CancelToken& cancel = {}) const;

    // The wallet's public trades newer than its lastSeenTimestamp, oldest first.
    std::vector<PublicTrade> newTrades(const TrackedWallet& wallet, const CancelToken& cancel = {}) const;

    WalletProfile profile(const std::string& wallet, const CancelToken& cancel = {}) const;

    // The shaping step of `window`; `limit` is the number asked for (it only decides `capped`).
    static FeedWindow window(const std::vector<PublicTrade>& trades, int limit);
    // At most 0.05 or at least 0.95: someone collecting a result already known.
    static bool isSettlementPrice(double price);
    // Joins the fills of one order: same wallet (any case), token and side, each within `gap`
    // seconds of the previous fill. Sizes add up, the price is size-weighted, the time is the last
    // fill's, everything else the first fill's. Oldest first.
    static std::vector<PublicTrade> mergeFills(const std::vector<PublicTrade>& trades, double gap);
    // One market-data answer (a JSON list of markets) as token id -> outcome now.
    static std::map<std::string, OutcomeNow> parseOutcomesNow(std::string_view data);
    static bool alreadyLost(const PublicTrade& trade, const std::optional<OutcomeNow>& now);
    // Rows with volume above 0 whose profit is not above their volume, in order.
    static std::vector<LeaderboardEntry> plausibleLeaders(const std::vector<LeaderboardEntry>& rows);
    // The trader's name unless it is blank or just the wallet address; else the shortened wallet.
    static std::string displayName(const std::optional<std::string>& name, const std::string& wallet);
    // Signed dollars toward `leadOutcome` (names compared in lower case); 0 without one. Always
    // finite: trades of no finite value are skipped and the sum stops at the largest double.
    static double netFlow(const std::vector<PublicTrade>& trades, const std::optional<std::string>& leadOutcome);
};

}  // namespace ondrika
