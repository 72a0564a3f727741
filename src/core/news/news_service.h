#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/models/endpoints.h"
#include "core/models/market.h"
#include "core/networking/http_client.h"
#include "core/news/news_item.h"
#include "core/util/cancel.h"

namespace ondrika {

// Recent headlines from the news RSS search, and the filter that keeps those on a market's topic.
// A small value: copy it freely and call it from any thread. Searches fail with the HTTP client's
// errors; a body that is not a well-formed feed gives the items read before it broke off.
class NewsService {
public:
    HTTPClient http;
    Endpoints endpoints;

    NewsService() = default;
    explicit NewsService(HTTPClient http, Endpoints endpoints = {})
        : http(std::move(http)), endpoints(std::move(endpoints)) {}

    // One RSS search for `query` exactly as given (a time operator such as " when:1d" included),
    // every item of the feed in feed order.
    std::vector<NewsItem> search(const std::string& query, const CancelToken& cancel = {}) const;
    // The first `limit` items of the last seven days' search for `query`.
    std::vector<NewsItem> headlines(const std::string& query, std::size_t limit, const CancelToken& cancel = {}) const;
    // The headlines on the market's topic: the search for its question (40 items), filtered
    // against its question and event title.
    std::vector<NewsItem> relevantHeadlines(const Market& market, std::size_t limit,
                                            const CancelToken& cancel = {}) const;

    // The search text for a market question: its first seven words that are not stop words or
    // month names and hold no digit and no leading "$". May be empty.
    static std::string query(std::string_view question);

    // The headlines of `items` worth reading for `text`, in their order, at most `limit`: no
    // social-media posts, no headlines mostly in non-Latin script, only headlines that share a
    // distinctive word with the text, no near-duplicates of headlines kept before, and at most
    // two per outlet.
    static std::vector<NewsItem> relevant(const std::vector<NewsItem>& items, std::string_view text,
                                          std::size_t limit);

    // A rough stem of one lower-case word: "payments" -> "pay", "raised" -> "rais".
    static std::string stem(std::string_view word);

    // Words too common in market questions to show that a headline is on topic.
    static const std::set<std::string, std::less<>>& generic();
    // Words left out when headlines are compared for near-duplicates.
    static const std::set<std::string, std::less<>>& filler();
};

}  // namespace ondrika
