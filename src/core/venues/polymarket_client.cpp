/*
 * Builds the GET requests to Polymarket's market-data and data services and maps the JSON replies
 * to the application's models. A fetching method builds its query, sends it through `http.json`,
 * has the reply read into records by the polymarket_records functions, and keeps what converts.
 * Only `listing` sends more than one request; `markets` builds on it, and `eventMarkets` is
 * `eventLookup` without the count of dropped records. No method keeps state between calls. The
 * clock is read after the reply has arrived, so a market's game status is judged at that moment.
 */
#include "core/venues/polymarket_client.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>

#include "core/matching/market_matcher.h"
#include "core/util/encoding.h"
#include "core/util/json_records.h"
#include "core/venues/polymarket_records.h"

namespace ondrika {
namespace {

constexpr int pageSize = 100;
constexpr int maxTrades = 500;
constexpr std::size_t searchResults = 20;

}  // namespace

const char* PolymarketClient::rawValue(MarketOrder order) {
    switch (order) {
        case MarketOrder::volume24h: return "volume24hr";
        case MarketOrder::liquidity: return "liquidityNum";
        case MarketOrder::endDate: return "endDate";
    }
    // Reached only by a value outside the enumerators, such as a cast integer, which then sorts by
    // 24-hour volume.
    return "volume24hr";
}

std::optional<PolymarketClient::MarketOrder> PolymarketClient::marketOrder(std::string_view raw) {
    // A new sort key has to be added here as well as to rawValue, or its text will not be read
    // back.
    static constexpr MarketOrder orders[] = {MarketOrder::volume24h, MarketOrder::liquidity, MarketOrder::endDate};
    return json::caseOf(raw, orders, [](MarketOrder order) { return rawValue(order); });
}

const char* PolymarketClient::rawValue(LeaderboardPeriod period) {
    switch (period) {
        case LeaderboardPeriod::day: return "day";
        case LeaderboardPeriod::week: return "week";
        case LeaderboardPeriod::month: return "month";
        case LeaderboardPeriod::all: return "all";
    }
    return "week";
}

std::optional<PolymarketClient::LeaderboardPeriod> PolymarketClient::leaderboardPeriod(std::string_view raw) {
    return json::caseOf(raw, allPeriods, [](LeaderboardPeriod period) { return rawValue(period); });
}

PolymarketClient::Listing PolymarketClient::listing(int limit, int offset, MarketOrder order,
                                                   const CancelToken& cancel) const {
    Listing result;
    std::vector<Market>& collected = result.markets;
    // Wider than int, so that stepping on from an offset near the int limit cannot overflow.
    long long pageOffset = offset;
    // A limit of zero or less sends no request and gives an empty listing.
    while (static_cast<long long>(collected.size()) < limit) {
        // Only what is still missing is asked for. With a limit of 250 and 3 records dropped from
        // the first page, the requests ask for 100, 100 and 53, at offsets 0, 100 and 200 past the
        // start.
        const int asked = std::min<long long>(pageSize, limit - static_cast<long long>(collected.size()));
        const QueryItems query = {
            {"active", "true"},
            {"closed", "false"},
            {"archived", "false"},
            {"include_tag", "true"},
            {"limit", std::to_string(asked)},
            {"offset", std::to_string(pageOffset)},
            {"order", rawValue(order)},
            {"ascending", order == MarketOrder::endDate ? "true" : "false"},
        };
        // A bad page throws, and the pages read so far go with `collected`.
        const JsonDocument reply = http.json(gammaBase() + "/markets", query, cancel);
        auto page = gammaMarketPageFromJson(reply, clock->now());
        // The page counts a record before trying to map it, so `records` is at least the number of
        // markets and this unsigned subtraction cannot wrap.
        result.dropped += page.records - page.markets.size();
        if (collected.empty()) {
            collected = std::move(page.markets);
        } else {
            collected.insert(collected.end(), std::make_move_iterator(page.markets.begin()),
                             std::make_move_iterator(page.markets.end()));
        }
        // Advances by the records asked for, not the markets kept: the offset counts the venue's
        // records, and going by kept markets would read some of them twice after a drop.
        pageOffset += asked;
        // Counted before mapping: only a short reply means the venue has no more.
        if (static_cast<long long>(page.records) < asked) break;
    }
    return result;
}

std::vector<Market> PolymarketClient::markets(int limit, int offset, MarketOrder order,
                                              const std::optional<std::string>& search,
                                              const CancelToken& cancel) const {
    std::vector<Market> collected = listing(limit, offset, order, cancel).markets;
    if (!search || search->empty()) return collected;
    std::vector<Market> ranked;
    // Only the markets just listed are ranked, so a match beyond the first `limit` is not found.
    for (auto& match : MarketMatcher::rank(*search, collected, searchResults, true)) ranked.push_back(std::move(match.market));
    return ranked;
}

std::optional<Market> PolymarketClient::market(const std::string& slug, const CancelToken& cancel) const {
    const auto records = gammaMarketsFromJson(http.json(gammaBase() + "/markets", {{"slug", slug}}, cancel));
    if (records.empty()) return std::nullopt;
    // None also comes back for a known market whose outcomes cannot be paired with prices.
    return records.front().toMarket(clock->now());
}

PolymarketClient::PageMarket PolymarketClient::pageMarket(const std::string& slug, const CancelToken& cancel) const {
    const auto records = gammaMarketsFromJson(http.json(gammaBase() + "/markets", {{"slug", slug}}, cancel));
    if (records.empty()) return {};
    const GammaMarketDTO& record = records.front();
    // A missing "closed" counts as not closed and a missing "active" as active, so only an
    // explicit flag marks a market as closed. eventLookup applies the same test.
    if (record.closed.value_or(false) || !record.active.value_or(true)) return {std::nullopt, true};
    // A trading market that cannot be mapped leaves `open` empty with `closed` false, the same
    // result as an unknown slug.
    return {record.toMarket(clock->now()), false};
}

std::vector<Market> PolymarketClient::eventMarkets(const std::string& slug, const CancelToken& cancel) const {
    return eventLookup(slug, cancel).markets;
}

PolymarketClient::EventMarkets PolymarketClient::eventLookup(const std::string& slug, const CancelToken& cancel) const {
    // The slug goes as a query value, which the HTTP client encodes: it cannot change the path.
    const auto events = json::list(http.json(gammaBase() + "/events", {{"slug", slug}}, cancel), gammaEventFromJson);
    if (events.empty()) return {};
    const GammaEventDTO& event = events.front();
    // Read once, so that the game statuses of all the event's markets are judged at the same
    // instant.
    const TimePoint now = clock->now();
    EventMarkets result;
    if (!event.markets) return result;
    for (const auto& record : *event.markets) {
        // Skipped before mapping, so `dropped` counts only markets that are still open.
        if (record.closed.value_or(false) || !record.active.value_or(true)) continue;
        auto market = record.toMarket(now);
        if (!market) {
            ++result.dropped;
            continue;
        }
        // toMarket has already taken title and slug from the first event inside the record, if
        // there is one; the event asked for fills only the gaps.
        if (!market->eventTitle) market->eventTitle = event.title;
        if (!market->eventSlug) market->eventSlug = event.slug;
        // Overwrites what toMarket set, since a record without an event of its own is mapped as
        // exhaustive. If this event is marked negRiskAugmented, such a market changes from true to
        // false here.
        if (market->exclusive.value_or(false)) market->exhaustive = !event.negRiskAugmented.value_or(false);
        result.markets.push_back(std::move(*market));
    }
    return result;
}

std::vector<PublicTrade> PolymarketClient::trades(int limit, std::optional<double> minNotional,
                                                  const std::optional<std::string>& wallet,
                                                  const std::optional<std::string>& conditionID,
                                                  const CancelToken& cancel) const {
    // A limit of 0 is sent as 1, and 900 as 500.
    QueryItems query = {{"limit", std::to_string(std::clamp(limit, 1, maxTrades))}};
    if (minNotional) {
        // The range is -2^63 up to, not including, 2^63; NaN fails both comparisons.
        if (!(*minNotional >= -9223372036854775808.0 && *minNotional < 9223372036854775808.0)) {
            throw Error("The smallest trade size must be a finite number of dollars");
        }
        query.emplace_back("filterType", "CASH");
        // Truncation goes toward zero, so 99.9 is sent as 99. The range check above must come
        // first, because casting an out-of-range double to an integer is undefined.
        query.emplace_back("filterAmount", std::to_string(static_cast<std::int64_t>(std::trunc(*minNotional))));
    }
    query.emplace_back("user", wallet);
    query.emplace_back("condition", conditionID);

    const auto records = dataPageFromJson(http.json(dataBase() + "/trades", query, cancel), dataTradeFromJson);
    std::vector<PublicTrade> result;
    result.reserve(records.size());
    for (const auto& record : records) {
        // Rows with a side other than buy or sell, a price outside 0 to 1, or a size that is not
        // finite and positive are left out. The result can thus be shorter than `limit` without
        // the feed having run out.
        if (auto trade = record.toTrade()) result.push_back(std::move(*trade));
    }
    return result;
}

std::vector<WalletPosition> PolymarketClient::positions(const std::string& wallet, int limit,
                                                        const CancelToken& cancel) const {
    // Unlike in `trades`, the limit is sent as given, without clamping.
    const QueryItems query = {{"user", wallet}, {"limit", std::to_string(limit)}};
    const auto records = dataPageFromJson(http.json(dataBase() + "/positions", query, cancel), dataPositionFromJson);
    std::vector<WalletPosition> result;
    result.reserve(records.size());
    // This conversion cannot reject a record: missing numbers become 0, so each record gives one
    // position.
    for (const auto& record : records) result.push_back(record.toPosition());
    return result;
}

std::vector<LeaderboardEntry> PolymarketClient::leaderboard(LeaderboardPeriod period, int limit,
                                                            const CancelToken& cancel) const {
    const QueryItems query = {{"time_period", rawValue(period)}, {"order_by", "PNL"}, {"limit", std::to_string(limit)}};
    const auto records = dataPageFromJson(http.json(dataBase() + "/leaderboard", query, cancel), leaderboardRowFromJson);
    std::vector<LeaderboardEntry> result;
    result.reserve(records.size());
    // A row without a user name gets a label made from its user id.
    for (const auto& record : records) result.push_back(record.toEntry());
    return result;
}

std::string PolymarketClient::marketsOfTokensURL(bool closed, const std::vector<std::string>& tokenIDs) const {
    // The limit is fixed, so a caller whose ids match more than 100 markets has to split them over
    // several addresses. An empty id list leaves the address with no token filter at all.
    std::string url = gammaBase() + "/markets?closed=" + (closed ? "true" : "false") + "&limit=100";
    for (const std::string& id : tokenIDs) url += "&clob_token_ids=" + percentEncodeQueryValue(id);
    return url;
}

}  // namespace ondrika
