#include "core/models/trades.h"

#include <fmt/format.h>

#include "core/util/text.h"

namespace ondrika {
namespace {

template <class Enum>
Enum enumFromJson(JsonView object, std::string_view key, std::optional<Enum> (*fromRaw)(std::string_view),
                  const char* what) {
    const std::string text = json::requireString(object, key);
    const auto value = fromRaw(text);
    if (!value) throw DecodeError(std::string(key), std::string("Unknown ") + what + " " + text);
    return *value;
}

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

Json toJson(const PublicTrade& trade) {
    Json object = Json::object();
    object["venue"] = VenueInfo::rawValue(trade.venue);
    object["wallet"] = trade.wallet;
    json::putOptional(object, "traderName", trade.traderName);
    object["side"] = TradeSideInfo::rawValue(trade.side);
    object["tokenID"] = trade.tokenID;
    object["conditionID"] = trade.conditionID;
    object["outcome"] = trade.outcome;
    object["marketTitle"] = trade.marketTitle;
    json::putOptional(object, "marketSlug", trade.marketSlug);
    json::put(object, "size", trade.size);
    json::put(object, "price", trade.price);
    json::putDate(object, "timestamp", trade.timestamp);
    json::putOptional(object, "transactionHash", trade.transactionHash);
    return object;
}

PublicTrade publicTradeFromJson(JsonView object) {
    PublicTrade trade;
    trade.venue = enumFromJson<Venue>(object, "venue", VenueInfo::fromRaw, "venue");
    trade.wallet = json::requireString(object, "wallet");
    trade.traderName = json::optionalString(object, "traderName");
    trade.side = enumFromJson<TradeSide>(object, "side", TradeSideInfo::fromRaw, "side");
    trade.tokenID = json::requireString(object, "tokenID");
    trade.conditionID = json::requireString(object, "conditionID");
    trade.outcome = json::requireString(object, "outcome");
    trade.marketTitle = json::requireString(object, "marketTitle");
    trade.marketSlug = json::optionalString(object, "marketSlug");
    trade.size = json::requireNumber(object, "size");
    trade.price = json::requireNumber(object, "price");
    trade.timestamp = json::requireDate(object, "timestamp");
    trade.transactionHash = json::optionalString(object, "transactionHash");
    return trade;
}

Json toJson(const WalletPosition& position) {
    Json object = Json::object();
    object["wallet"] = position.wallet;
    object["tokenID"] = position.tokenID;
    object["conditionID"] = position.conditionID;
    object["marketTitle"] = position.marketTitle;
    json::putOptional(object, "marketSlug", position.marketSlug);
    object["outcome"] = position.outcome;
    json::put(object, "size", position.size);
    json::put(object, "avgPrice", position.avgPrice);
    json::put(object, "currentPrice", position.currentPrice);
    json::put(object, "currentValue", position.currentValue);
    json::put(object, "totalPnL", position.totalPnL);
    json::put(object, "percentPnL", position.percentPnL);
    return object;
}

WalletPosition walletPositionFromJson(JsonView object) {
    WalletPosition position;
    position.wallet = json::requireString(object, "wallet");
    position.tokenID = json::requireString(object, "tokenID");
    position.conditionID = json::requireString(object, "conditionID");
    position.marketTitle = json::requireString(object, "marketTitle");
    position.marketSlug = json::optionalString(object, "marketSlug");
    position.outcome = json::requireString(object, "outcome");
    position.size = json::requireNumber(object, "size");
    position.avgPrice = json::requireNumber(object, "avgPrice");
    position.currentPrice = json::requireNumber(object, "currentPrice");
    position.currentValue = json::requireNumber(object, "currentValue");
    position.totalPnL = json::requireNumber(object, "totalPnL");
    position.percentPnL = json::requireNumber(object, "percentPnL");
    return position;
}

Json toJson(const LeaderboardEntry& entry) {
    Json object = Json::object();
    object["rank"] = entry.rank;
    object["wallet"] = entry.wallet;
    object["name"] = entry.name;
    json::put(object, "pnl", entry.pnl);
    json::put(object, "volume", entry.volume);
    return object;
}

LeaderboardEntry leaderboardEntryFromJson(JsonView object) {
    LeaderboardEntry entry;
    entry.rank = json::requireInteger(object, "rank");
    entry.wallet = json::requireString(object, "wallet");
    entry.name = json::requireString(object, "name");
    entry.pnl = json::requireNumber(object, "pnl");
    entry.volume = json::requireNumber(object, "volume");
    return entry;
}

Json toJson(const TrackedWallet& wallet) {
    Json object = Json::object();
    object["address"] = wallet.address;
    object["label"] = wallet.label;
    json::putDate(object, "addedAt", wallet.addedAt);
    object["paperCopyEnabled"] = wallet.paperCopyEnabled;
    json::put(object, "paperCopyStake", wallet.paperCopyStake);
    json::put(object, "lastSeenTimestamp", wallet.lastSeenTimestamp);
    return object;
}

TrackedWallet trackedWalletFromJson(JsonView object) {
    TrackedWallet wallet;
    wallet.address = json::requireString(object, "address");
    wallet.label = json::requireString(object, "label");
    wallet.addedAt = json::requireDate(object, "addedAt");
    wallet.paperCopyEnabled = json::requireBool(object, "paperCopyEnabled");
    wallet.paperCopyStake = json::requireNumber(object, "paperCopyStake");
    wallet.lastSeenTimestamp = json::requireNumber(object, "lastSeenTimestamp");
    return wallet;
}

}  // namespace ondrika
