#include "core/news/news_service.h"

#include <gtest/gtest.h>

#include <random>

#include "core/news/rss_parser.h"
#include "core/util/text.h"
#include "support/fake_news.h"
#include "support/fixtures.h"
#include "support/thrown.h"
#include "support/time_at.h"

namespace ondrika {
namespace {

using testing::at;
using testing::FakeNewsSearch;
using testing::fixtureText;
using testing::headline;

NewsItem item(const std::string& title, const std::string& link, std::optional<std::string> source = std::nullopt,
              std::optional<TimePoint> published = std::nullopt) {
    return NewsItem{title, link, std::move(source), published};
}

std::vector<std::string> titles(const std::vector<NewsItem>& items) {
    std::vector<std::string> result;
    for (const auto& i : items) result.push_back(i.title);
    return result;
}

// The items of the fixture feed, read by hand: the fifth item has no <link> and is left out.
const std::vector<NewsItem>& fixtureItems() {
    static const std::vector<NewsItem> items = {
        item("Fed holds interest rates steady, signals two cuts later this year - Reuters",
             "https://news.google.com/rss/articles/CBMiqwFBVV95cUxNcTFoZ2VhbGx5X2Zha2VfaWRfMDE?oc=5", "Reuters",
             at("2026-03-11T13:40:00Z")),
        item("Stocks rally as S&P 500 cheers Fed\u2019s steady hand - MarketWatch",
             "https://news.google.com/rss/articles/CBMiggFBVV95cUxQX2Zha2VfaWRfMDI?oc=5", "MarketWatch",
             at("2026-03-11T12:15:00Z")),
        item("What the March FOMC meeting means for mortgage rates - The Daily Ledger",
             "https://news.google.com/rss/articles/CBMibEFVX3lxTE1fZmFrZV9pZF8wMw?oc=5", "The Daily Ledger",
             at("2026-03-10T21:03:11Z")),
        item("Treasury yields slip ahead of Fed decision - Bond Desk",
             "https://news.google.com/rss/articles/CBMiY0FVX3lxTE5fZmFrZV9pZF8wNA?oc=5", std::nullopt,
             at("2026-03-10T13:00:00Z")),
        item("Jobs report puts pressure on rate cut bets - Example Times",
             "https://news.google.com/rss/articles/CBMiX0FVX3lxTFBfZmFrZV9pZF8wNg?oc=5", "Example Times"),
    };
    return items;
}

TEST(NewsServiceQuery, KeepsTheFirstSevenTellingWordsOfTheQuestion) {
    struct Case {
        const char* name;
        const char* question;
        const char* query;
    };
    const Case cases[] = {
        {"stop words, a month, a dollar amount and a number go", "Will Bitcoin hit $100k by December 31?",
         "Bitcoin hit"},
        {"nothing left", "Will the 2026 be above 3 in March?", ""},
        {"ten words give the first seven", "Alpha Beta Gamma Delta Epsilon Zeta Eta Theta Iota Kappa",
         "Alpha Beta Gamma Delta Epsilon Zeta Eta"},
        {"commas and colons split words", "Fed:rates,hike", "Fed rates hike"},
        {"case is kept, stop words compare in lower case", "WILL Lakers BEAT The Celtics?", "Lakers BEAT Celtics"},
        {"a word holding a digit goes", "Q3 GDP growth above 2%?", "GDP growth"},
        {"a word starting with a dollar sign goes", "$TSLA or $NVDA first?", "first"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NewsService::query(c.question), c.query);
    }
}

TEST(NewsServiceStem, CutsTheFirstSuffixThatLeavesMoreThanTwoCharacters) {
    struct Case {
        const char* word;
        const char* stem;
    };
    const Case cases[] = {
        {"payments", "pay"}, {"raised", "rais"}, {"raises", "rais"}, {"raise", "rais"}, {"hiking", "hik"},
        {"hikes", "hik"},    {"hike", "hike"},   {"rates", "rat"},   {"rate", "rate"},  {"news", "new"},
        {"is", "is"},        {"ties", "tie"},   {"bases", "bas"},   {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(NewsService::stem(c.word), c.stem);
    }
}

TEST(NewsServiceRelevant, DropsSocialPostsAndCapsEachOutletAtTwo) {
    const std::vector<NewsItem> items = {
        item("Zorvia votes today", "1", "X"),
        item("Zorvia votes on Sunday", "2", "LinkedIn"),
        item("Zorvia polls close early", "3", "Daily Ledger"),
        item("Zorvia turnout hits record", "4", "daily ledger"),
        item("Zorvia count begins overnight", "5", "DAILY LEDGER"),
        item("Rates rise in Zorvia - Example Daily", "6"),
        item("Zorvia central bank surprises - Example Daily", "7"),
        item("Zorvia markets slide - example daily", "8"),
    };
    EXPECT_EQ(titles(NewsService::relevant(items, "Zorvia votes", 10)),
              (std::vector<std::string>{"Zorvia polls close early", "Zorvia turnout hits record",
                                        "Rates rise in Zorvia - Example Daily",
                                        "Zorvia central bank surprises - Example Daily"}));
}

TEST(NewsServiceRelevant, DropsHeadlinesMostlyInAnotherScript) {
    const std::vector<NewsItem> items = {
        item("Выборы в Зорвии: Zorvia", "1", "Новости"),
        item("佐尔维亚 Zorvia 选举结果", "2", "新闻"),
        item("Zorvia élection: résultats", "3", "Le Monde"),
        item("2026 – 3:1", "4", "1:0"),
    };
    // With only generic words in the text every headline is on topic; the script test alone decides.
    EXPECT_EQ(titles(NewsService::relevant(items, "Market price", 10)),
              (std::vector<std::string>{"Zorvia élection: résultats", "2026 – 3:1"}));
}

TEST(NewsServiceRelevant, KeepsHeadlinesThatShareADistinctiveWord) {
    const std::vector<NewsItem> items = {
        item("Zorvia parliament dissolved", "1", "A"),
        item("Other country holds election", "2", "B"),  // "election" is generic, "hold" is not in the key
        item("Prime minister of Zorvia resigns", "3", "C"),
    };
    EXPECT_EQ(titles(NewsService::relevant(items, "Will Zorvia win the election?", 10)),
              (std::vector<std::string>{"Zorvia parliament dissolved", "Prime minister of Zorvia resigns"}));
}

TEST(NewsServiceRelevant, DropsNearDuplicatesOfKeptHeadlines) {
    const std::vector<NewsItem> items = {
        item("Zorvia opposition gains ground", "1", "A"),       // {opposition, gain, ground}
        item("Zorvia opposition gains momentum", "2", "B"),     // shares 2 of 3: dropped
        item("Zorvia opposition rallies supporters", "3", "C"),  // shares 1 of 3: kept
        item("Zorvia counts votes", "4", "D"),                  // {count, vote}: too few to compare
        item("Zorvia counts votes", "5", "E"),                  // the same two words: kept all the same
    };
    EXPECT_EQ(titles(NewsService::relevant(items, "Zorvia", 10)),
              (std::vector<std::string>{"Zorvia opposition gains ground", "Zorvia opposition rallies supporters",
                                        "Zorvia counts votes", "Zorvia counts votes"}));
}

TEST(NewsServiceRelevant, StopsAtTheLimit) {
    std::vector<NewsItem> items;
    for (int i = 0; i < 6; ++i) items.push_back(item("Zorvia story number " + std::to_string(i), std::to_string(i), std::to_string(i)));
    EXPECT_EQ(NewsService::relevant(items, "Zorvia", 3).size(), 3u);
    EXPECT_TRUE(NewsService::relevant(items, "Zorvia", 0).empty());
}

TEST(RSSParser, ReadsTheSearchFeed) {
    EXPECT_EQ(RSSParser::parse(fixtureText("news/search.rss")), fixtureItems());
}

TEST(RSSParser, ATruncatedFeedGivesTheItemsCompletedBeforeTheBreak) {
    const std::vector<NewsItem> firstThree(fixtureItems().begin(), fixtureItems().begin() + 3);
    EXPECT_EQ(RSSParser::parse(fixtureText("news/truncated.rss")), firstThree);
}

TEST(RSSParser, EveryPrefixOfAFeedGivesAPrefixOfItsItems) {
    const std::string feed = fixtureText("news/search.rss");
    const auto all = RSSParser::parse(feed);
    std::size_t previous = 0;
    for (std::size_t cut = 0; cut <= feed.size(); ++cut) {
        const auto items = RSSParser::parse(std::string_view(feed).substr(0, cut));
        ASSERT_LE(items.size(), all.size()) << "cut at " << cut;
        ASSERT_TRUE(std::equal(items.begin(), items.end(), all.begin())) << "cut at " << cut;
        ASSERT_GE(items.size(), previous) << "cut at " << cut;
        previous = items.size();
    }
    EXPECT_EQ(previous, all.size());
}

TEST(RSSParser, OddAndBrokenFeedsGiveExactlyTheFinishedItems) {
    const std::string a = "<item><title>A</title><link>L</link></item>";
    struct Case {
        const char* name;
        std::string feed;
        std::vector<NewsItem> items;
    };
    const Case cases[] = {
        {"empty", "", {}},
        {"not XML", "<html><body>Service unavailable", {}},
        {"binary bytes", std::string("\x00\xff\xfe<\x01item>\x80", 9), {}},
        {"a finished item, then the feed breaks off", "<rss><channel>" + a + "<item><title>B</title><link>M</li",
         {item("A", "L")}},
        {"the feed ends right after an item", "<rss><channel>" + a, {item("A", "L")}},
        {"the feed breaks off inside the end tag", "<rss><channel><item><title>A</title><link>L</link></ite", {}},
        {"garbage after an item", "<rss><channel>" + a + "\x01<<>>&&", {item("A", "L")}},
        {"a wrong end tag after an item", "<rss><channel>" + a + "</wrong></rss>", {item("A", "L")}},
        {"an end tag inside CDATA does not finish the item",
         "<rss><channel><item><title>A</title><link>L</link><description><![CDATA[</item>]]></description>", {}},
        {"channel title and link form no item", "<rss><channel><title>T</title><link>U</link></channel></rss>", {}},
        {"an item without a link", "<rss><item><title>A</title></item></rss>", {}},
        {"CDATA text is not read", "<rss><item><title><![CDATA[Hidden]]></title><link>L</link></item></rss>",
         {item("", "L")}},
        {"a repeated element keeps the later value",
         "<rss><item><title>A</title><title>B</title><link>L</link></item></rss>", {item("B", "L")}},
        {"entities and character references are decoded",
         "<rss><item><title>S&amp;P &#8217;26 &lt;up&gt;</title><link>L?a=1&amp;b=2</link></item></rss>",
         {item("S&P \u201926 <up>", "L?a=1&b=2")}},
        {"a stray ampersand is kept as written", "<rss><item><title>AT&T earnings</title><link>L</link></item></rss>",
         {item("AT&T earnings", "L")}},
        {"invalid UTF-8 is repaired", "<rss><item><title>A\xff</title><link>L</link></item></rss>",
         {item("A\uFFFD", "L")}},
        {"an unreadable date is left out",
         "<rss><item><title>A</title><link>L</link><pubDate>soon</pubDate><source url=\"x\">S</source></item></rss>",
         {item("A", "L", "S")}},
        {"defined entities are not expanded",
         "<!DOCTYPE rss [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;\">]><rss><item><title>&b;</title>"
         "<link>L</link></item></rss>",
         {item("&b;", "L")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RSSParser::parse(c.feed), c.items);
    }
}

TEST(RSSParser, DeepNestingIsReadWithoutRecursion) {
    std::string feed;
    for (int i = 0; i < 200000; ++i) feed += "<a>";
    EXPECT_TRUE(RSSParser::parse(feed).empty());
    EXPECT_EQ(RSSParser::parse(feed + "<item><title>A</title><link>L</link></item>"),
              std::vector<NewsItem>{item("A", "L")});
}

TEST(RSSParser, DamagedFeedsNeverCrashAndGiveValidText) {
    const std::string feed = fixtureText("news/search.rss");
    std::mt19937 random(20260311);
    for (int round = 0; round < 300; ++round) {
        std::string damaged = feed;
        const int edits = 1 + static_cast<int>(random() % 8);
        for (int i = 0; i < edits; ++i) {
            const std::size_t at = random() % damaged.size();
            switch (random() % 3) {
            case 0: damaged[at] = static_cast<char>(random() % 256); break;
            case 1: damaged.erase(at, 1 + random() % 40); break;
            default: damaged.insert(at, std::string(1 + random() % 4, "<>&/\"\x00\xff"[random() % 7])); break;
            }
            if (damaged.empty()) damaged = "<";
        }
        for (const auto& found : RSSParser::parse(damaged)) {
            ASSERT_EQ(Text::validUTF8(found.title), found.title);
            ASSERT_EQ(Text::validUTF8(found.link), found.link);
        }
    }
}

TEST(NewsServiceSearch, SendsTheQueryItemsAndReturnsTheFirstItems) {
    FakeNewsSearch news;
    news.server().setReply("/rss/search", testing::FakeReply::text(fixtureText("news/search.rss")));
    const auto found = news.service().headlines("Fed interest rates", 2);
    EXPECT_EQ(found, std::vector<NewsItem>(fixtureItems().begin(), fixtureItems().begin() + 2));

    const auto requests = news.server().requests("/rss/search");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].query, (std::vector<std::pair<std::string, std::string>>{
                                     {"ceid", "US:en"}, {"gl", "US"}, {"hl", "en-US"}, {"q", "Fed interest rates when:7d"}}));
    EXPECT_EQ(requests[0].headers.at("user-agent"), "Ondrika/1.0 (macOS)");
}

TEST(NewsServiceSearch, AFailingSearchThrowsTheClientsErrorAfterItsRetries) {
    FakeNewsSearch news;
    news.setFailing("Fed when:7d");
    const auto error = testing::thrown<HTTPError>([&] { news.service().headlines("Fed", 40); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->status(), 503);
    EXPECT_EQ(news.queries().size(), 3u);
}

TEST(NewsServiceSearch, RelevantHeadlinesSearchTheQuestionAndFilterAgainstItAndTheEvent) {
    FakeNewsSearch news;
    const TimePoint now = at("2026-03-11T14:00:00Z");
    news.setFeed("Zorvia hold snap poll when:7d",
                 {headline("Zorvia calls snap poll for May", "Wire", now), headline("Weather turns cold", "Wire", now),
                  headline("Parliament of Zorvia dissolved", "Ledger", now)});
    Market market;
    market.question = "Will Zorvia hold a snap poll before June?";
    market.eventTitle = "Zorvia snap election";
    EXPECT_EQ(titles(news.service().relevantHeadlines(market, 5)),
              (std::vector<std::string>{"Zorvia calls snap poll for May - Wire", "Parliament of Zorvia dissolved - Ledger"}));
    EXPECT_EQ(news.queries(), std::vector<std::string>{"Zorvia hold snap poll when:7d"});
}

}  // namespace
}  // namespace ondrika
