#include "support/fake_news.h"

#include "core/util/dates.h"
#include "core/util/zoned_time.h"

namespace ondrika {

void PrintTo(const NewsItem& item, std::ostream* out) {
    *out << "{\"" << item.title << "\", " << item.link << ", " << item.source.value_or("(no source)") << ", "
         << (item.published ? DateParsing::formatISO8601(*item.published) : "(no date)") << "}";
}

}  // namespace ondrika

namespace ondrika::testing {
namespace {

std::string escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

}  // namespace

std::string rssFeed(const std::vector<NewsItem>& items) {
    std::string feed =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?><rss version="2.0" xmlns:media="http://search.yahoo.com/mrss/"><channel><generator>NFE/5.0</generator><title>Search - Google News</title><link>https://news.google.com/search</link><language>en-US</language><webMaster>news-webmaster@google.com</webMaster><description>Google News</description>)";
    for (const auto& item : items) {
        feed += "<item><title>" + escaped(item.title) + "</title><link>" + escaped(item.link) +
                "</link><guid isPermaLink=\"false\">" + escaped(item.link) + "</guid>";
        if (item.published) {
            feed += "<pubDate>" +
                    *ZonedTime::format(*item.published, "EEE, dd MMM yyyy HH:mm:ss 'GMT'", "en_US_POSIX", "UTC") +
                    "</pubDate>";
        }
        feed += "<description>" + escaped("<a href=\"" + item.link + "\" target=\"_blank\">" + item.title + "</a>") +
                "</description>";
        if (item.source) feed += "<source url=\"https://outlet.example\">" + escaped(*item.source) + "</source>";
        feed += "</item>";
    }
    return feed + "</channel></rss>";
}

NewsItem headline(const std::string& text, const std::string& outlet, std::optional<TimePoint> published,
                  const std::string& link) {
    const std::string address = link.empty() ? "https://news.example/" + text : link;
    return NewsItem{.title = text + " - " + outlet, .link = address, .source = outlet, .published = published};
}

Market newsMarket(const std::string& question, std::vector<std::string> outcomes, const std::string& details,
                  std::optional<std::string> eventTitle) {
    Market market;
    market.question = question;
    market.details = details;
    market.eventTitle = std::move(eventTitle);
    for (auto& name : outcomes) market.outcomes.push_back(Outcome{std::move(name), 0.5, std::nullopt});
    return market;
}

std::vector<std::string> bareTitles(const std::vector<NewsItem>& items) {
    std::vector<std::string> titles;
    for (const auto& item : items) titles.push_back(bareHeadline(item.title));
    return titles;
}

FakeNewsSearch::FakeNewsSearch() {
    server_.setHandler("/rss/search", [this](const RecordedRequest& request) {
        const std::string query = request.queryValue("q").value_or("");
        std::lock_guard lock(mutex_);
        if (failing_.count(query)) return FakeReply::text("Service Unavailable", 503);
        const auto feed = feeds_.find(query);
        FakeReply reply = FakeReply::text(rssFeed(feed == feeds_.end() ? std::vector<NewsItem>{} : feed->second));
        reply.contentType = "application/xml; charset=utf-8";
        return reply;
    });
}

void FakeNewsSearch::setFeed(const std::string& query, std::vector<NewsItem> items) {
    std::lock_guard lock(mutex_);
    feeds_[query] = std::move(items);
}

void FakeNewsSearch::setFailing(const std::string& query) {
    std::lock_guard lock(mutex_);
    failing_[query] = true;
}

std::vector<std::string> FakeNewsSearch::queries() const {
    std::vector<std::string> asked;
    for (const auto& request : server_.requests("/rss/search")) asked.push_back(request.queryValue("q").value_or(""));
    return asked;
}

Endpoints FakeNewsSearch::endpoints() const {
    Endpoints endpoints;
    endpoints.newsSearch = server_.baseURL();
    return endpoints;
}

NewsService FakeNewsSearch::service() const {
    HTTPClient::Options options;
    options.sleeper = &sleeper_;
    return NewsService(HTTPClient(options), endpoints());
}

}  // namespace ondrika::testing
