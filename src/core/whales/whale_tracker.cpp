#include "core/whales/whale_tracker.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "core/util/json.h"
#include "core/util/regex.h"
#include "core/util/text.h"
#include "core/venues/polymarket_records.h"

namespace ondrika {
namespace {

constexpr double mergeGap = 60;       // seconds between fills of one order
constexpr int feedCap = 500;          // the most trades the feed returns
constexpr std::size_t idsPerRequest = 20;
constexpr int followedTrades = 50;    // a followed wallet's latest trades read per poll
constexpr int profilePositions = 200;

bool byTime(const PublicTrade& a, const PublicTrade& b) { return a.timestamp < b.timestamp; }

}  // namespace

WhaleTracker::FeedWindow WhaleTracker::window(double minNotional, int limit, const CancelToken& cancel) const {
    return window(polymarket.trades(limit, minNotional, std::nullopt, std::nullopt, cancel), limit);
}

std::vector<PublicTrade> WhaleTracker::feed(double minNotional, int limit, const CancelToken& cancel) const {
    return window(minNotional, limit, cancel).trades;
}

WhaleTracker::FeedWindow WhaleTracker::window(const std::vector<PublicTrade>& trades, int limit) {
    std::vector<PublicTrade> kept;
    for (const auto& trade : trades) {
        if (!isSettlementPrice(trade.price)) kept.push_back(trade);
    }
    FeedWindow result;
    result.trades = mergeFills(kept, mergeGap);
    std::stable_sort(result.trades.begin(), result.trades.end(),
                     [](const PublicTrade& a, const PublicTrade& b) { return a.timestamp > b.timestamp; });
    result.fetched = static_cast<int>(trades.size());
    result.settlementTrades = result.fetched - static_cast<int>(result.trades.size());
    if (!trades.empty()) result.since = std::min_element(trades.begin(), trades.end(), byTime)->timestamp;
    result.capped = result.fetched >= std::min(limit, feedCap);
    return result;
}

bool WhaleTracker::isSettlementPrice(double price) { return price <= 0.05 || price >= 0.95; }

std::vector<PublicTrade> WhaleTracker::mergeFills(const std::vector<PublicTrade>& trades, double gap) {
    std::vector<PublicTrade> ordered = trades;
    std::stable_sort(ordered.begin(), ordered.end(), byTime);
    std::vector<PublicTrade> merged;
    std::unordered_map<std::string, std::size_t> lastEntry;
    for (const auto& trade : ordered) {
        const std::string key =
            Text::lowercase(trade.wallet) + "|" + trade.tokenID + "|" + TradeSideInfo::rawValue(trade.side);
        const auto found = lastEntry.find(key);
        if (found != lastEntry.end()) {
            PublicTrade& entry = merged[found->second];
            if (secondsSinceEpoch(trade.timestamp) - secondsSinceEpoch(entry.timestamp) <= gap) {
                const double size = entry.size + trade.size;
                if (size > 0) entry.price = (entry.size * entry.price + trade.size * trade.price) / size;
                entry.size = size;
                entry.timestamp = trade.timestamp;
                continue;
            }
        }
        lastEntry[key] = merged.size();
        merged.push_back(trade);
    }
    return merged;
}

std::map<std::string, WhaleTracker::OutcomeNow> WhaleTracker::outcomesNow(const std::vector<std::string>& tokenIDs,
                                                                          const CancelToken& cancel) const {
    std::vector<std::string> ids;
    std::unordered_set<std::string> seen;
    for (const auto& id : tokenIDs) {
        if (!id.empty() && seen.insert(id).second) ids.push_back(id);
    }

    std::map<std::string, OutcomeNow> result;
    for (std::size_t start = 0; start < ids.size(); start += idsPerRequest) {
        const std::size_t end = std::min(ids.size(), start + idsPerRequest);
        for (const char* closed : {"false", "true"}) {
            // One "clob_token_ids" item per id; the HTTP client percent-encodes every value.
            QueryItems query = {{"closed", closed}, {"limit", "100"}};
            for (std::size_t i = start; i < end; ++i) query.emplace_back("clob_token_ids", ids[i]);
            std::string body;
            try {
                body = polymarket.http.data(polymarket.gammaBase() + "/markets", query, {}, cancel);
            } catch (const Cancelled&) {
                throw;
            } catch (const std::exception&) {
                continue;  // a failed request leaves its ids out
            }
            for (auto& [token, now] : parseOutcomesNow(body)) result.emplace(token, now);  // first answer wins
        }
    }
    return result;
}

std::map<std::string, WhaleTracker::OutcomeNow> WhaleTracker::parseOutcomesNow(std::string_view data) {
    std::map<std::string, OutcomeNow> result;
    const auto parsed = json::tryParse(data);
    if (!parsed || !json::isArrayOf(*parsed, JsonView::Type::object)) return result;

    for (const JsonView market : parsed->root().elements()) {
        const auto prices = GammaMarketDTO::numberArray(json::lenientString(market, "outcomePrices"));
        const auto tokens = GammaMarketDTO::stringArray(json::lenientString(market, "clobTokenIds"));
        if (prices.size() != tokens.size()) continue;
        const bool isClosed = json::lenientBool(market, "closed").value_or(false);
        const bool settled = std::count(prices.begin(), prices.end(), 1.0) == 1 &&
                             std::all_of(prices.begin(), prices.end(), [](double p) { return p == 0 || p == 1; });
        for (std::size_t i = 0; i < tokens.size(); ++i) result[tokens[i]] = {prices[i], isClosed && settled};
    }
    return result;
}

bool WhaleTracker::alreadyLost(const PublicTrade&, const std::optional<OutcomeNow>& now) {
    return now && (now->price <= 0.01 || now->price >= 0.99);
}

std::vector<LeaderboardEntry> WhaleTracker::plausibleLeaders(const std::vector<LeaderboardEntry>& rows) {
    std::vector<LeaderboardEntry> result;
    for (const auto& row : rows) {
        if (row.volume > 0 && !(row.pnl > row.volume)) result.push_back(row);
    }
    return result;
}

std::string WhaleTracker::displayName(const std::optional<std::string>& name, const std::string& wallet) {
    static const Regex bareAddress(R"(^0x[0-9a-fA-F]{40}(-\d+)?$)");
    if (name) {
        const std::string trimmed = Text::trim(*name);
        const std::string walletStart = Text::graphemePrefix(Text::lowercase(wallet), 10);
        bool looksLikeAddress = true;
        try {
            looksLikeAddress = bareAddress.search(trimmed);
        } catch (const RegexError&) {
        }
        if (!trimmed.empty() && Text::lowercase(trimmed).rfind(walletStart, 0) != 0 && !looksLikeAddress) {
            return trimmed;
        }
    }
    return walletLabel(wallet);
}

double WhaleTracker::netFlow(const std::vector<PublicTrade>& trades, const std::optional<std::string>& leadOutcome) {
    if (!leadOutcome) return 0;
    const std::string lead = Text::lowercase(*leadOutcome);
    double flow = 0;
    for (const auto& trade : trades) {
        const bool toward = (Text::lowercase(trade.outcome) == lead) == (trade.side == TradeSide::buy);
        flow += toward ? trade.notional() : -trade.notional();
    }
    return flow;
}

std::vector<PublicTrade> WhaleTracker::newTrades(const TrackedWallet& wallet, const CancelToken& cancel) const {
    std::vector<PublicTrade> result;
    for (auto& trade : polymarket.trades(followedTrades, std::nullopt, wallet.address, std::nullopt, cancel)) {
        if (secondsSinceEpoch(trade.timestamp) > wallet.lastSeenTimestamp) result.push_back(std::move(trade));
    }
    std::stable_sort(result.begin(), result.end(), byTime);
    return result;
}

WhaleTracker::WalletProfile WhaleTracker::profile(const std::string& wallet, const CancelToken& cancel) const {
    const auto positions = polymarket.positions(wallet, profilePositions, cancel);
    WalletProfile result;
    if (positions.empty()) return result;
    int winning = 0;
    for (const auto& position : positions) {
        result.openValue += position.currentValue;
        result.unrealizedPnL += position.totalPnL;
        if (position.totalPnL > 0) ++winning;
    }
    result.openPositions = static_cast<int>(positions.size());
    result.winningShare = static_cast<double>(winning) / result.openPositions;
    return result;
}

}  // namespace ondrika
