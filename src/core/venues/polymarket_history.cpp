/*
 * Fetches price histories and settled markets through a PolymarketClient and reads the replies
 * leniently. Requests use the client's raw `http.data`, and the parsing here turns a malformed
 * body into an empty result, while errors of the request itself reach the caller. The four history
 * functions differ only in the interval and point spacing they hand to one shared helper, which
 * ends in `parseHistory`. Settled markets come a page at a time from `resolvedMarkets`, whose
 * caller passes each page's `next` back as the cursor.
 */
#include "core/venues/polymarket_history.h"

#include <algorithm>
#include <cmath>

#include "core/venues/polymarket_records.h"

namespace ondrika::PolymarketHistory {
namespace {

// The venue's lists of strings come JSON-encoded inside a string field.
std::vector<std::string> packedStrings(JsonView object, const char* key) {
    // A missing or unreadable field becomes an empty list, which the size and price checks in
    // resolvedFrom then reject.
    return GammaMarketDTO::stringArray(json::lenientString(object, key));
}

std::vector<ResolvedMarket> resolvedFrom(JsonView markets) {
    if (!json::isArrayOf(markets, JsonView::Type::object)) return {};
    std::vector<ResolvedMarket> result;
    for (const JsonView market : markets.elements()) {
        const auto outcomes = packedStrings(market, "outcomes");
        const auto tokens = packedStrings(market, "clobTokenIds");
        const auto prices = packedStrings(market, "outcomePrices");
        // Guards the use of tokens[0] below; the comparison of the sorted prices does the same for
        // prices[0].
        if (outcomes.size() != 2 || tokens.size() != 2) continue;
        // A copy is sorted because prices[0] must stay paired with the first outcome. Prices
        // "1","0" sort to "0","1", pass, and give yesWon true; "0.5","0.5" or "1","1" are skipped
        // as having no single winner.
        auto sorted = prices;
        std::sort(sorted.begin(), sorted.end());
        if (sorted != std::vector<std::string>{"0", "1"}) continue;
        const auto question = json::lenientString(market, "question");
        if (!question) continue;
        result.push_back({*question, tokens[0], prices[0] == "1"});
    }
    return result;
}

std::vector<PricePoint> history(const PolymarketClient& client, const std::string& tokenID, const char* interval,
                                int fidelityMinutes, const CancelToken& cancel) {
    // The item named "market" carries an outcome token's id, not a market's.
    const QueryItems query = {
        {"market", tokenID}, {"interval", interval}, {"fidelity", std::to_string(fidelityMinutes)}};
    return parseHistory(client.http.data(client.clobBase() + "/prices-history", query, {}, cancel));
}

}  // namespace

ResolvedPage resolvedMarkets(const PolymarketClient& client, const std::optional<std::string>& cursor, int limit,
                             double minVolume, const CancelToken& cancel) {
    // 2^63 itself is out of range; every double below it converts exactly.
    if (!std::isfinite(minVolume) || minVolume >= 9223372036854775808.0 || minVolume < -9223372036854775808.0) {
        // Thrown before the cast below, which is undefined for NaN, infinities and values out of
        // range.
        throw Error("The smallest volume of resolved markets must be a finite whole number of dollars.");
    }
    const QueryItems query = {{"closed", "true"},
                              {"limit", std::to_string(limit)},
                              {"order", "endDate"},
                              {"ascending", "false"},
                              {"volume_num_min", std::to_string(static_cast<std::int64_t>(std::trunc(minVolume)))},
                              {"after_cursor", cursor}};
    ResolvedPage page;
    const auto reply = json::tryParse(client.http.data(client.gammaBase() + "/markets/keyset", query, {}, cancel));
    // An unreadable reply gives no markets and no cursor, so a paging caller sees it as the end.
    if (!reply || !reply->root().isObject()) return page;
    // An empty cursor counts as none, so paging stops there. The cursor is read apart from the
    // markets: a page with none usable can still have a following page, so go by `next`, not by an
    // empty list.
    if (const auto next = json::lenientString(*reply, "next_cursor"); next && !next->empty()) page.next = next;
    if (const auto markets = reply->root().member("markets")) page.markets = resolvedFrom(*markets);
    return page;
}

std::vector<ResolvedMarket> parseResolved(std::string_view body) {
    const auto markets = json::tryParse(body);
    // Takes the bare array of markets, not the object with a "markets" member that resolvedMarkets
    // reads.
    return markets ? resolvedFrom(*markets) : std::vector<ResolvedMarket>{};
}

std::vector<PricePoint> priceHistory(const PolymarketClient& client, const std::string& tokenID,
                                     int fidelityMinutes, const CancelToken& cancel) {
    return history(client, tokenID, "max", fidelityMinutes, cancel);
}

std::vector<PricePoint> dayHistory(const PolymarketClient& client, const std::string& tokenID,
                                   const CancelToken& cancel) {
    return history(client, tokenID, "1d", 10, cancel);
}

std::vector<PricePoint> recentHistory(const PolymarketClient& client, const std::string& tokenID,
                                      const CancelToken& cancel) {
    // The "1m" interval is a month, whereas the fidelity of 240 is in minutes.
    return history(client, tokenID, "1m", 240, cancel);
}

std::vector<PricePoint> chartHistory(const PolymarketClient& client, const std::string& tokenID,
                                     std::optional<TimePoint> openedAt, TimePoint now, const CancelToken& cancel) {
    if (!openedAt) return history(client, tokenID, "1m", 60, cancel);
    // A market "opened" in the future has a negative age and gets the shortest span.
    const double age = secondsBetween(*openedAt, now);
    if (age < 86400) return history(client, tokenID, "1d", 5, cancel);
    // The bounds are strict: a market exactly 86400 seconds old already gets the week. The spacing
    // grows with the span, giving roughly 288 points for a full day, 672 for a week and 720 for 30
    // days.
    if (age < 604800) return history(client, tokenID, "1w", 15, cancel);
    return history(client, tokenID, "1m", 60, cancel);
}

std::vector<PricePoint> parseHistory(std::string_view body) {
    const auto reply = json::tryParse(body);
    if (!reply) return {};
    const auto points = reply->root().member("history");
    if (!points || !json::isArrayOf(*points, JsonView::Type::object)) return {};
    std::vector<PricePoint> result;
    result.reserve(points->size());
    for (const JsonView point : points->elements()) {
        const auto t = point.member("t");
        const auto p = point.member("p");
        // A price sent as a string, such as "0.5", is skipped too; the points around it are kept.
        if (!t || !p || !t->isNumber() || !p->isNumber()) continue;
        // The price is not checked against 0 to 1 here.
        result.push_back({fromSecondsSinceEpoch(t->number()), p->number()});
    }
    return result;
}

}  // namespace ondrika::PolymarketHistory
