#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/facts/market_facts.h"
#include "core/models/market.h"
#include "core/news/headline_filters.h"
#include "core/news/news_item.h"
#include "core/news/news_service.h"
#include "core/util/cancel.h"
#include "core/util/clock.h"

// The headlines that matter for one market, for the evidence an analysis reads.
//  - A calm market costs one search: the last seven days, filtered.
//  - A sharply moved market also searches the last two days and, one after the other, the last
//    day for its names alone and for its names with the words of sudden news (injuries, rate
//    moves, crypto sell-offs, resignations ...), all three at once; then, for a market about
//    people, the person who keeps turning up in those headlines. Most of the list goes to the
//    last day (the first headlines after a price burst first), then the last two days, then the
//    rest of the week.
// Time windows are measured from `now`; the clock is never read. Searches that fail only shrink
// the result: nothing here fails except by cancellation.
namespace ondrika::NewsFocus {

constexpr std::size_t searchItems = 40;  // items kept of each search

// The chosen headlines, most important first, at most `limit`. `move24h` (price points, 0.1 is
// ten) overrides the facts' own 24-hour move. Throws only Cancelled.
std::vector<NewsItem> headlines(const Market& market, const NewsService& news, std::size_t limit,
                                std::optional<double> move24h, const std::optional<MarketFacts>& facts,
                                TimePoint now, const CancelToken& cancel = {});

// What the searches for one market found. An absent list is a search that failed or was not made.
struct Found {
    std::optional<std::vector<NewsItem>> week;     // the last seven days
    std::optional<std::vector<NewsItem>> twoDays;  // a sharp market's last two days
    std::optional<std::vector<NewsItem>> lastDay;  // a sharp market's two last-day searches
    std::optional<std::vector<NewsItem>> rival;    // the last day of the first of rivalNames
};

// The two steps of headlines() that need no network, in the order it runs them:
// the people of a sharp market's news to search for as well (none for games, Fed and coin
// markets), from its first three searches ...
std::vector<std::string> rivalNames(const Market& market, const Found& found);
// ... and the choice among everything found (`names` as rivalNames gave them).
std::vector<NewsItem> rank(const Market& market, std::size_t limit, bool sharp, const std::optional<MarketFacts>& facts,
                           TimePoint now, const Found& found, const std::vector<std::string>& names);

// A 24-hour move of at least 0.1 either way (`move24h`, else the facts'), or MarketFacts::sharpMove.
bool sharplyMoved(std::optional<double> move24h, const std::optional<MarketFacts>& facts);

// The search text: the first word of each side for a two-sided market ("Lakers Celtics"), the
// rate decision with a named month for a Fed market, else NewsService::query of the question.
std::string query(const Market& market);
// One RSS search with `query` unchanged, its first 40 items; none when the request fails.
std::optional<std::vector<NewsItem>> search(const std::string& query, const NewsService& news,
                                            const CancelToken& cancel = {});
// The two last-day searches one after the other, their items joined; none only when both failed.
std::optional<std::vector<NewsItem>> lastDay(const Market& market, const NewsService& news,
                                             const CancelToken& cancel = {});
// "<names> when:1d" and "<names> (<sudden-news words>) when:1d".
std::array<std::string, 2> lastDayQueries(const Market& market);
// Up to three capitalised words of the question that are no stop, month or generic words.
std::string entityQuery(const Market& market);

}  // namespace ondrika::NewsFocus
