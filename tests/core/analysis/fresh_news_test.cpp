#include "core/analysis/fresh_news.h"

#include <gtest/gtest.h>

#include "report_fixture.h"

namespace ondrika {
namespace {

using namespace std::chrono_literals;
using testing::at;

const TimePoint kNow = at("2026-12-13T15:00:00Z");

NewsItem item(const char* title, const char* link, std::optional<TimePoint> published,
              std::optional<std::string> source = "Reuters") {
    return NewsItem{title, link, std::move(source), published};
}

const std::vector<PricePoint> kHistory = {
    {kNow - 20h, 0.40}, {kNow - 10h, 0.45}, {kNow - 2h, 0.50}, {kNow - 1h, 0.52}};

TEST(FreshNews, PicksTheNewestHeadlineOfTheLastDay) {
    struct Case {
        const char* name;
        std::vector<NewsItem> headlines;
        std::vector<PricePoint> history;
        std::optional<std::set<std::string>> onlyLinks;
        const char* headline;  // nullptr: no fresh news
        double priceThen;
    };
    const Case cases[] = {
        {"exactly a day old is not fresh", {item("Old - Reuters", "a", kNow - 24h)}, kHistory, std::nullopt, nullptr, 0},
        {"exactly now is not fresh", {item("Now - Reuters", "a", kNow)}, kHistory, std::nullopt, nullptr, 0},
        {"undated is never fresh", {item("Undated - Reuters", "a", std::nullopt)}, kHistory, std::nullopt, nullptr, 0},
        {"an empty history gives none", {item("Fresh - AP", "a", kNow - 3h)}, {}, std::nullopt, nullptr, 0},
        {"the newest wins, the price at or before it", {item("Older - AP", "a", kNow - 15h), item("Newer - AP", "b", kNow - 90min)},
         kHistory, std::nullopt, "Newer", 0.50},
        {"a point exactly at the time counts", {item("On time - AP", "a", kNow - 10h)}, kHistory, std::nullopt, "On time",
         0.45},
        {"equal dates keep the first in the list", {item("First - AP", "a", kNow - 5h), item("Second - AP", "b", kNow - 5h)},
         kHistory, std::nullopt, "First", 0.45},
        {"every point later takes the first point", {item("Early - AP", "a", kNow - 23h)}, kHistory, std::nullopt, "Early",
         0.40},
        {"an empty link set admits none", {item("Fresh - AP", "a", kNow - 3h)}, kHistory, std::set<std::string>{}, nullptr,
         0},
        {"only the quoted links count", {item("Quoted - AP", "a", kNow - 12h), item("Unquoted - AP", "b", kNow - 1h)},
         kHistory, std::set<std::string>{"a"}, "Quoted", 0.40},
        {"the title is cut at the last separator", {item("Fed - cut - or not - Reuters", "a", kNow - 3h)}, kHistory,
         std::nullopt, "Fed - cut - or not", 0.45},
        {"a title without a separator stays whole", {item("Plain title", "a", kNow - 3h)}, kHistory, std::nullopt,
         "Plain title", 0.45},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto news = FreshNews::check(c.headlines, c.history, 0.55, kNow, c.onlyLinks);
        ASSERT_EQ(news.has_value(), c.headline != nullptr);
        if (!news) continue;
        EXPECT_EQ(news->headline, c.headline);
        EXPECT_EQ(news->priceThen, c.priceThen);
        EXPECT_EQ(news->priceNow, 0.55);
        EXPECT_EQ(news->source, "Reuters");
        EXPECT_FALSE(news->pointsUp);
    }
}

TEST(FreshNews, SourceAndDirection) {
    const std::vector<NewsItem> headlines = {item("Story - Outlet", "a", kNow - 3h, std::nullopt)};
    struct Case {
        const char* name;
        std::optional<std::map<std::string, bool>> directions;
        std::optional<bool> pointsUp;
    };
    const Case cases[] = {
        {"no map", std::nullopt, std::nullopt},
        {"an empty map", std::map<std::string, bool>{}, std::nullopt},
        {"a map without the link", std::map<std::string, bool>{{"b", true}}, std::nullopt},
        {"the link points down", std::map<std::string, bool>{{"a", false}}, false},
        {"the link points up", std::map<std::string, bool>{{"a", true}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto news = FreshNews::check(headlines, kHistory, 0.5, kNow, std::nullopt, c.directions);
        ASSERT_TRUE(news);
        EXPECT_EQ(news->source, "News") << "a headline without an outlet";
        EXPECT_EQ(news->publishedAt, kNow - 3h);
        EXPECT_EQ(news->pointsUp, c.pointsUp);
    }
}

TEST(FreshNews, HowThePriceReacted) {
    struct Case {
        const char* name;
        double then;
        double now;
        std::optional<bool> pointsUp;
        bool unpriced;
        bool moved;
        bool pricedIn;
        bool movedAgainst;
    };
    const Case cases[] = {
        {"no reaction", 0.50, 0.502, true, true, false, false, false},
        {"three points by size alone, the way it points", 0.50, 0.53, true, false, true, true, false},
        {"three points against the story", 0.50, 0.53, false, false, true, false, true},
        {"three points computed as 0.43 - 0.40 count as three", 0.40, 0.43, true, false, true, true, false},
        {"three points down", 0.40, 0.37, false, false, true, true, false},
        {"moved, but no direction known", 0.50, 0.55, std::nullopt, false, true, false, false},
        {"two points near the edge are large in log-odds", 0.05, 0.07, true, false, true, true, false},
        {"two points outside 0.03...0.97 are neither", 0.02, 0.04, true, false, false, false, false},
        {"a small reaction in between", 0.50, 0.515, true, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FreshNews news{"Story", "News", kNow - 3h, c.then, c.now, c.pointsUp};
        EXPECT_DOUBLE_EQ(news.movedPoints(), (c.now - c.then) * 100);
        EXPECT_EQ(news.unpriced(), c.unpriced);
        EXPECT_EQ(news.moved(), c.moved);
        EXPECT_EQ(news.pricedIn(), c.pricedIn);
        EXPECT_EQ(news.movedAgainst(), c.movedAgainst);
    }
}

}  // namespace
}  // namespace ondrika
