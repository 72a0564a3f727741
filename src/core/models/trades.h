#pragma once

#include <optional>
#include <string>

#include "core/models/market.h"
#include "core/util/clock.h"
#include "core/util/json.h"

namespace ondrika {

enum class TradeSide { buy, sell };

namespace TradeSideInfo {
const char* rawValue(TradeSide side);  // "BUY", "SELL"
// Exact, case-sensitive: "Sell" is no side.
std::optional<TradeSide> fromRaw(std::string_view text);
}  // namespace TradeSideInfo

// One trade of some wallet from a venue's public trade feed.
struct PublicTrade {
    Venue venue = Venue::polymarket;
    std::string wallet;
    std::optional<std::string> traderName;
    TradeSide side = TradeSide::buy;
    std::string tokenID;
    std::string conditionID;
    std::string outcome;
    std::string marketTitle;
    std::optional<std::string> marketSlug;
    double size = 0;   // shares
    double price = 0;  // per share, 0 to 1
    TimePoint timestamp;
    std::optional<std::string> transactionHash;

    double notional() const { return size * price; }
    // The transaction hash when present (even empty); else "<wallet>-<tokenID>-<seconds>" with the
    // seconds as the shortest decimal that reads back, always with a fraction ("900.0", "900.25").
    std::string id() const;
    friend bool operator==(const PublicTrade&, const PublicTrade&) = default;
};

// One open position of a wallet.
struct WalletPosition {
    std::string wallet;
    std::string tokenID;
    std::string conditionID;
    std::string marketTitle;
    std::optional<std::string> marketSlug;
    std::string outcome;
    double size = 0;
    double avgPrice = 0;
    double currentPrice = 0;
    double currentValue = 0;
    double totalPnL = 0;
    double percentPnL = 0;  // 12.5 means 12.5 %

    std::string id() const { return wallet + "-" + tokenID; }
    friend bool operator==(const WalletPosition&, const WalletPosition&) = default;
};

// One row of the profit leaderboard.
struct LeaderboardEntry {
    std::int64_t rank = 0;
    std::string wallet;
    std::string name;
    double pnl = 0;
    double volume = 0;

    const std::string& id() const { return wallet; }
    friend bool operator==(const LeaderboardEntry&, const LeaderboardEntry&) = default;
};

// A wallet the user follows.
struct TrackedWallet {
    std::string address;  // as the user gave it
    std::string label;
    TimePoint addedAt;
    bool paperCopyEnabled = false;
    double paperCopyStake = 0;
    double lastSeenTimestamp = 0;  // seconds since 1970 of the newest trade already handled

    // The address lower-cased.
    std::string id() const;
    friend bool operator==(const TrackedWallet&, const TrackedWallet&) = default;
};

Json toJson(const PublicTrade& trade);
Json toJson(const WalletPosition& position);
Json toJson(const LeaderboardEntry& entry);
Json toJson(const TrackedWallet& wallet);
PublicTrade publicTradeFromJson(JsonView json);
WalletPosition walletPositionFromJson(JsonView json);
LeaderboardEntry leaderboardEntryFromJson(JsonView json);
TrackedWallet trackedWalletFromJson(JsonView json);

// The label of a wallet typed by the user: the address, cut to "0x1234…abcd" when longer than 10.
std::string walletLabel(const std::string& address);

}  // namespace ondrika
