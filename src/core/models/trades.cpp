#include "core/models/trades.h"

#include <fmt/format.h>

#include "core/util/json_table.h"
#include "core/util/text.h"

namespace ondrika {
namespace {

// The shortest decimal that reads back to the same double, always with a fraction: 900 -> "900.0".
std::string secondsText(double seconds) {
    std::string text = fmt::format("{}", seconds);
    if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
    return text;
}

}  // namespace

namespace TradeSideInfo {

const char* rawValue(TradeSide side) { return side == TradeSide::buy ? "BUY" : "SELL"; }

std::optional<TradeSide> fromRaw(std::string_view text) {
    if (text == "BUY") return TradeSide::buy;
    if (text == "SELL") return TradeSide::sell;
    return std::nullopt;
}

}  // namespace TradeSideInfo

std::string PublicTrade::id() const {
    if (transactionHash) return *transactionHash;
    return wallet + "-" + tokenID + "-" + secondsText(secondsSinceEpoch(timestamp));
}

std::string TrackedWallet::id() const { return Text::lowercase(address); }

std::string walletLabel(const std::string& address) {
    // Counted in user-perceived characters, so a name from a venue is never cut inside one.
    const std::size_t count = Text::graphemeCount(address);
    if (count <= 10) return address;
    return Text::graphemePrefix(address, 6) + "\u2026" + address.substr(Text::graphemePrefix(address, count - 4).size());
}

namespace {

const auto kVenueWord = json::word(VenueInfo::rawValue, VenueInfo::fromRaw, "Unknown venue ");
const auto kSideWord = json::word(TradeSideInfo::rawValue, TradeSideInfo::fromRaw, "Unknown side ");

const auto kPublicTradeFields = json::fields(
    json::field("venue", &PublicTrade::venue, kVenueWord), json::field("wallet", &PublicTrade::wallet),
    json::field("traderName", &PublicTrade::traderName), json::field("side", &PublicTrade::side, kSideWord),
    json::field("tokenID", &PublicTrade::tokenID), json::field("conditionID", &PublicTrade::conditionID),
    json::field("outcome", &PublicTrade::outcome), json::field("marketTitle", &PublicTrade::marketTitle),
    json::field("marketSlug", &PublicTrade::marketSlug), json::field("size", &PublicTrade::size),
    json::field("price", &PublicTrade::price), json::field("timestamp", &PublicTrade::timestamp),
    json::field("transactionHash", &PublicTrade::transactionHash));

const auto kWalletPositionFields = json::fields(
    json::field("wallet", &WalletPosition::wallet), json::field("tokenID", &WalletPosition::tokenID),
    json::field("conditionID", &WalletPosition::conditionID), json::field("marketTitle", &WalletPosition::marketTitle),
    json::field("marketSlug", &WalletPosition::marketSlug), json::field("outcome", &WalletPosition::outcome),
    json::field("size", &WalletPosition::size), json::field("avgPrice", &WalletPosition::avgPrice),
    json::field("currentPrice", &WalletPosition::currentPrice), json::field("currentValue", &WalletPosition::currentValue),
    json::field("totalPnL", &WalletPosition::totalPnL), json::field("percentPnL", &WalletPosition::percentPnL));

const auto kLeaderboardEntryFields = json::fields(
    json::field("rank", &LeaderboardEntry::rank), json::field("wallet", &LeaderboardEntry::wallet),
    json::field("name", &LeaderboardEntry::name), json::field("pnl", &LeaderboardEntry::pnl),
    json::field("volume", &LeaderboardEntry::volume));

const auto kTrackedWalletFields = json::fields(
    json::field("address", &TrackedWallet::address), json::field("label", &TrackedWallet::label),
    json::field("addedAt", &TrackedWallet::addedAt), json::field("paperCopyEnabled", &TrackedWallet::paperCopyEnabled),
    json::field("paperCopyStake", &TrackedWallet::paperCopyStake),
    json::field("lastSeenTimestamp", &TrackedWallet::lastSeenTimestamp));

}  // namespace

Json toJson(const PublicTrade& trade) { return json::write(trade, kPublicTradeFields); }
PublicTrade publicTradeFromJson(JsonView object) { return json::read<PublicTrade>(object, kPublicTradeFields); }

Json toJson(const WalletPosition& position) { return json::write(position, kWalletPositionFields); }
WalletPosition walletPositionFromJson(JsonView object) {
    return json::read<WalletPosition>(object, kWalletPositionFields);
}

Json toJson(const LeaderboardEntry& entry) { return json::write(entry, kLeaderboardEntryFields); }
LeaderboardEntry leaderboardEntryFromJson(JsonView object) {
    return json::read<LeaderboardEntry>(object, kLeaderboardEntryFields);
}

Json toJson(const TrackedWallet& wallet) { return json::write(wallet, kTrackedWalletFields); }
TrackedWallet trackedWalletFromJson(JsonView object) { return json::read<TrackedWallet>(object, kTrackedWalletFields); }

}  // namespace ondrika
