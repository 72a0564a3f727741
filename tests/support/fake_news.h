#pragma once

#include <map>
#include <ostream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/models/endpoints.h"
#include "core/news/news_item.h"
#include "core/news/news_service.h"
#include "support/fake_http_server.h"
#include "support/fakes.h"

namespace ondrika {
// Readable test failures.
void PrintTo(const NewsItem& item, std::ostream* out);
}  // namespace ondrika

namespace ondrika::testing {

// A news search feed holding `items`, shaped as the news search writes it (channel preamble,
// guid, description markup, source with its address, RFC 822 dates in GMT).
std::string rssFeed(const std::vector<NewsItem>& items);

// A headline with the outlet appended to its title, as the news search gives it.
NewsItem headline(const std::string& text, const std::string& outlet, std::optional<TimePoint> published,
                  const std::string& link = "");

// A market for news tests: the question, its outcomes' names, its rules text and event title.
Market newsMarket(const std::string& question, std::vector<std::string> outcomes = {"Yes", "No"},
                  const std::string& details = "", std::optional<std::string> eventTitle = std::nullopt);

// The titles of items without their outlets.
std::vector<std::string> bareTitles(const std::vector<NewsItem>& items);

// A loopback news search: "/rss/search" answers each "q" with the feed set for it, an empty feed
// for any other query, or a 503 for a query set to fail. Records every query it was asked.
class FakeNewsSearch {
public:
    FakeNewsSearch();

    void setFeed(const std::string& query, std::vector<NewsItem> items);
    void setFailing(const std::string& query);
    // The "q" of every search, in the order they arrived.
    std::vector<std::string> queries() const;

    Endpoints endpoints() const;
    // A service on this server whose retry pauses return at once.
    NewsService service() const;
    FakeHTTPServer& server() { return server_; }

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::vector<NewsItem>> feeds_;
    std::map<std::string, bool> failing_;
    FakeSleeper sleeper_;
    FakeHTTPServer server_;
};

}  // namespace ondrika::testing
