#include "core/news/news_focus.h"

#include <gtest/gtest.h>

#include "support/fake_news.h"
#include "support/time_at.h"

namespace ondrika {
namespace {

using testing::at;
using testing::FakeNewsSearch;
using testing::headline;
using testing::bareTitles;
using testing::newsMarket;
using namespace std::chrono_literals;
using Words = std::vector<std::string>;

const TimePoint now = at("2026-03-11T14:00:00Z");


const Market& election() {
    static const Market m = newsMarket("Will Marta Quell win the Zorvia presidential election?", {"Yes", "No"}, "",
                                   "Zorvia presidential election");
    return m;
}
const Market& fed() {
    static const Market m = newsMarket("Will the Fed cut interest rates in March?");
    return m;
}
const Market& game() {
    static const Market m = newsMarket("Lakers vs. Celtics", {"Los Angeles L", "Boston"}, "An NBA basketball game.");
    return m;
}
const Market& coin() {
    static const Market m = newsMarket("Will Bitcoin reach $150k by June?");
    return m;
}


Words sorted(Words words) {
    std::sort(words.begin(), words.end());
    return words;
}

MarketFacts burst(double from, double to, std::optional<TimePoint> start) {
    MarketFacts facts;
    facts.burstFrom = from;
    facts.burstTo = to;
    facts.burstStart = start;
    return facts;
}

TEST(NewsFocusQuery, DependsOnWhatTheMarketIsAbout) {
    struct Case {
        const char* name;
        Market market;
        const char* query;
    };
    const Case cases[] = {
        {"two clubs by their nicknames", game(), "Lakers Celtics"},
        {"a side without words gives an empty first word", newsMarket("LA?", {"Los Angeles L", "Boston"}), " Boston"},
        {"a Fed market with its month", fed(), "Fed FOMC interest rate decision March"},
        {"a Fed market without a month", newsMarket("Will the FOMC cut rates?"), "Fed FOMC interest rate decision"},
        {"the earliest of several months", newsMarket("Fed rate cut in June or March?"),
         "Fed FOMC interest rate decision March"},
        {"anything else", newsMarket("Will Bitcoin hit $100k by December 31?"), "Bitcoin hit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NewsFocus::query(c.market), c.query);
    }
}

TEST(NewsFocusQuery, EntityQueryTakesThreeCapitalisedWords) {
    struct Case {
        const char* question;
        const char* query;
    };
    const Case cases[] = {
        {"Will the Senate pass the Budget Bill before March?", "Senate Budget Bill"},
        {"Will Quell beat Quell's rival Ortiz or Quell again?", "Quell Quell's Ortiz"},
        {"Will Ortiz win the Election in Sept?", "Ortiz"},
        {"Who is X in the UTC PM slot?", ""},
        {"will it rain tomorrow?", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.question);
        EXPECT_EQ(NewsFocus::entityQuery(newsMarket(c.question)), c.query);
    }
}

TEST(NewsFocusQuery, LastDayQueriesPairNamesWithTheWordsOfSuddenNews) {
    struct Case {
        const char* name;
        Market market;
        std::array<std::string, 2> queries;
    };
    const Case cases[] = {
        {"a game", game(),
         {"Lakers Celtics when:1d",
          R"(Lakers Celtics (injury OR injured OR "ruled out" OR lineup OR suspended OR trade) when:1d)"}},
        {"the Fed", fed(), {"Fed when:1d", "Fed (rate OR hike OR cut OR inflation OR jobs OR payrolls) when:1d"}},
        {"a coin", coin(),
         {"Bitcoin when:1d", "Bitcoin (price OR ETF OR liquidations OR selloff OR rally OR SEC) when:1d"}},
        {"people", election(),
         {"Marta Quell Zorvia when:1d",
          "Marta Quell Zorvia (vote OR resign OR resigns OR court OR ruling OR deal OR ceasefire OR coalition OR "
          "election OR arrested OR charged OR announces OR delay) when:1d"}},
        {"no names: the base query", newsMarket("will it rain in lisbon tomorrow?"),
         {"it rain lisbon tomorrow when:1d",
          "it rain lisbon tomorrow (vote OR resign OR resigns OR court OR ruling OR deal OR ceasefire OR coalition OR "
          "election OR arrested OR charged OR announces OR delay) when:1d"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NewsFocus::lastDayQueries(c.market), c.queries);
    }
    EXPECT_EQ(NewsFocus::lastDayQueries(game())[1].size() - std::string("Lakers Celtics ( when:1d").size() - 1, 64u);
}

TEST(NewsFocusSharpMove, TakesTheGivenMoveThenTheFacts) {
    MarketFacts moved;
    moved.move24h = 0.2;
    MarketFacts ranged;
    ranged.high24h = 0.5;
    ranged.low24h = 0.4;
    struct Case {
        const char* name;
        std::optional<double> move24h;
        std::optional<MarketFacts> facts;
        bool sharp;
    };
    const Case cases[] = {
        {"nothing known", std::nullopt, std::nullopt, false},
        {"a move of 0.1", 0.1, std::nullopt, true},
        {"a fall of 0.1", -0.1, std::nullopt, true},
        {"0.5 - 0.4 falls just short", 0.5 - 0.4, std::nullopt, false},
        {"the facts' move", std::nullopt, moved, true},
        {"a small given move, but the facts say sharp", 0.02, moved, true},
        {"a day's range", std::nullopt, ranged, true},
        {"a burst of 0.08", std::nullopt, burst(0.40, 0.48, std::nullopt), true},
        {"a burst of 0.07", std::nullopt, burst(0.40, 0.47, std::nullopt), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NewsFocus::sharplyMoved(c.move24h, c.facts), c.sharp);
    }
}

// The searches of the election market: a week of campaign news, the last two days and the last
// day, with one rival named in several of them.
class ElectionNews : public ::testing::Test {
protected:
    ElectionNews() {
        const std::string q = "Marta Quell Zorvia presidential election";
        news.setFeed(q + " when:7d", {headline("Quell campaign opens office in Valdora", "Ledger", now - 120h),
                                      headline("Zorvia turnout forecast rises", "Post", now - 72h),
                                      headline("Weather turns cold across the region", "Post", now - 72h)});
        news.setFeed(q + " when:2d", {headline("Quell leads Ortiz by four points, poll shows", "Wire", now - 30h),
                                      headline("Dana Ortiz rallies supporters in Valdora", "Courier", now - 20h)});
        news.setFeed("Marta Quell Zorvia when:1d", {brandt, headline("Quell responds to Ortiz attack ad", "Gazette", now - 5h)});
        news.setFeed(
            "Marta Quell Zorvia (vote OR resign OR resigns OR court OR ruling OR deal OR ceasefire OR coalition OR "
            "election OR arrested OR charged OR announces OR delay) when:1d",
            {headline("Zorvia court rejects Quell appeal", "Tribune", now - 10h),
             headline("Quell rally tomorrow", "Tribune", std::nullopt)});
        news.setFeed("Ortiz when:1d", {headline("Ortiz vows to fight on after debate", "Sentinel", now - 1h),
                                       NewsItem{"Brandt warns Ortiz - Other copy", brandt.link, "Copy", now - 3h}});
    }
    std::vector<NewsItem> headlines(std::size_t limit, std::optional<double> move24h,
                                    const std::optional<MarketFacts>& facts = std::nullopt) {
        return NewsFocus::headlines(election(), news.service(), limit, move24h, facts, now);
    }

    const NewsItem brandt = headline("Brandt warns Ortiz over Zorvia budget", "Herald", now - 2h);
    FakeNewsSearch news;
};

TEST_F(ElectionNews, ACalmMarketMakesOneSearch) {
    EXPECT_EQ(bareTitles(headlines(12, std::nullopt)),
              (Words{"Quell campaign opens office in Valdora", "Zorvia turnout forecast rises"}));
    EXPECT_EQ(news.queries(), Words{"Marta Quell Zorvia presidential election when:7d"});
}

TEST_F(ElectionNews, ASharpMarketMakesFourSearchesThenOneForTheRivalInTheNews) {
    const auto found = headlines(12, 0.15);
    EXPECT_EQ(bareTitles(found), (Words{"Ortiz vows to fight on after debate", "Brandt warns Ortiz over Zorvia budget",
                                    "Quell responds to Ortiz attack ad", "Zorvia court rejects Quell appeal",
                                    "Dana Ortiz rallies supporters in Valdora",
                                    "Quell leads Ortiz by four points, poll shows",
                                    "Quell campaign opens office in Valdora", "Zorvia turnout forecast rises"}));
    // The copy of a last-day headline found again by the rival's search is used once, as first found.
    EXPECT_EQ(found[1].source, "Herald");

    const Words asked = news.queries();
    ASSERT_EQ(asked.size(), 5u);
    const std::string lastDayNames = "Marta Quell Zorvia when:1d";
    const auto first = std::find(asked.begin(), asked.end(), lastDayNames);
    const auto second = std::find_if(asked.begin(), asked.end(), [](const std::string& q) {
        return q.starts_with("Marta Quell Zorvia (vote");
    });
    EXPECT_LT(first, second);  // the two last-day searches go one after the other
    EXPECT_EQ(asked.back(), "Ortiz when:1d");
    EXPECT_EQ(sorted(Words(asked.begin(), asked.end() - 1)),
              sorted({"Marta Quell Zorvia presidential election when:7d",
                      "Marta Quell Zorvia presidential election when:2d", lastDayNames, *second}));
}

TEST_F(ElectionNews, ABurstPinsTheFirstHeadlinesFromAnHourBeforeItOldestFirst) {
    struct Case {
        const char* name;
        MarketFacts facts;
        Words leading;
    };
    const Case cases[] = {
        {"a burst of 0.08 six hours ago", burst(0.40, 0.48, now - 6h),
         {"Quell responds to Ortiz attack ad", "Brandt warns Ortiz over Zorvia budget",
          "Ortiz vows to fight on after debate", "Zorvia court rejects Quell appeal"}},
        {"a falling burst", burst(0.48, 0.40, now - 6h),
         {"Quell responds to Ortiz attack ad", "Brandt warns Ortiz over Zorvia budget",
          "Ortiz vows to fight on after debate", "Zorvia court rejects Quell appeal"}},
        {"a burst of 0.07 pins nothing", burst(0.40, 0.47, now - 6h),
         {"Ortiz vows to fight on after debate", "Brandt warns Ortiz over Zorvia budget",
          "Quell responds to Ortiz attack ad", "Zorvia court rejects Quell appeal"}},
        {"no start, no pins", burst(0.40, 0.48, std::nullopt),
         {"Ortiz vows to fight on after debate", "Brandt warns Ortiz over Zorvia budget",
          "Quell responds to Ortiz attack ad", "Zorvia court rejects Quell appeal"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto found = bareTitles(headlines(12, 0.15, c.facts));
        ASSERT_GE(found.size(), c.leading.size());
        EXPECT_EQ(Words(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(c.leading.size())), c.leading);
    }
}

TEST_F(ElectionNews, FailedSearchesOnlyShrinkTheResult) {
    news.setFailing("Marta Quell Zorvia presidential election when:7d");
    // Without the week the list is built from the fresher searches alone.
    EXPECT_EQ(bareTitles(headlines(12, 0.15)).size(), 6u);
    // A calm market whose one search failed has nothing.
    EXPECT_TRUE(headlines(12, std::nullopt).empty());
}

TEST(NewsFocusHeadlines, WhenEverySearchFailsTheResultIsEmptyAndNoRivalIsSought) {
    FakeNewsSearch news;
    news.server().setReply("/rss/search", testing::FakeReply::text("down", 503));
    EXPECT_TRUE(NewsFocus::headlines(election(), news.service(), 12, 0.3, std::nullopt, now).empty());
    EXPECT_EQ(news.queries().size(), 4u * 3u);  // four searches, each tried three times
}

TEST(NewsFocusHeadlines, GamesFedAndCoinMarketsNeverSearchForARival) {
    for (const Market* m : {&game(), &fed(), &coin()}) {
        SCOPED_TRACE(m->question);
        FakeNewsSearch news;
        const auto day = NewsFocus::lastDayQueries(*m);
        news.setFeed(day[0], {headline("Ivo Brandt and Dana Ortiz meet", "A", now - 1h),
                              headline("Ivo Brandt says Dana Ortiz is right", "B", now - 2h)});
        NewsFocus::headlines(*m, news.service(), 12, 0.3, std::nullopt, now);
        EXPECT_EQ(news.queries().size(), 4u);
    }
}

// The last day's headlines fill two thirds of the list, the two days' the half of what is left,
// and the week the rest.
TEST(NewsFocusHeadlines, TheListIsSharedBetweenTheLastDayTheTwoDaysAndTheWeek) {
    FakeNewsSearch news;
    const auto day = NewsFocus::lastDayQueries(fed());
    const std::string q = NewsFocus::query(fed());
    std::vector<NewsItem> lastDay, twoDays, week;
    for (int i = 1; i <= 12; ++i) {
        lastDay.push_back(headline("Fed rate d" + std::to_string(i) + "a d" + std::to_string(i) + "b d" +
                                       std::to_string(i) + "c",
                                   "Day " + std::to_string(i), now - std::chrono::minutes(30 * i)));
    }
    for (int i = 1; i <= 6; ++i) {
        const std::string n = std::to_string(i);
        twoDays.push_back(headline("Fed rate t" + n + "a t" + n + "b t" + n + "c", "Two " + n, now - 30h - std::chrono::hours(i)));
        week.push_back(headline("Fed rate w" + n + "a w" + n + "b w" + n + "c", "Week " + n, now - 100h));
    }
    news.setFeed(day[0], lastDay);
    news.setFeed(q + " when:2d", twoDays);
    news.setFeed(q + " when:7d", week);

    const auto first = [](const std::vector<NewsItem>& items, std::size_t n) {
        const Words all = bareTitles(items);
        return Words(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(n));
    };
    struct Case {
        std::size_t limit;
        Words expected;
    };
    const Case cases[] = {
        {1, first(lastDay, 1)},
        {2, {bareTitles(lastDay)[0], bareTitles(week)[0]}},
        {3, {bareTitles(lastDay)[0], bareTitles(lastDay)[1], bareTitles(week)[0]}},
        // 8 from the last day; (12 - 8) / 2 = 2 two-day picks, the newest of which are last-day
        // headlines not yet chosen; the week fills the rest.
        {12, [&] {
             Words expected = first(lastDay, 10);
             expected.push_back(bareTitles(week)[0]);
             expected.push_back(bareTitles(week)[1]);
             return expected;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        EXPECT_EQ(bareTitles(NewsFocus::headlines(fed(), news.service(), c.limit, 0.2, std::nullopt, now)), c.expected);
    }
}

TEST(NewsFocusHeadlines, TheTimeWindowsAreMeasuredFromNow) {
    FakeNewsSearch news;
    const auto day = NewsFocus::lastDayQueries(fed());
    news.setFeed(day[0], {headline("Fed rate exactly one day old", "A", now - 24h),
                          headline("Fed rate published at now", "B", now),
                          headline("Fed rate from the future", "C", now + 1s),
                          headline("Fed rate undated", "D", std::nullopt)});
    const auto found = bareTitles(NewsFocus::headlines(fed(), news.service(), 12, 0.2, std::nullopt, now));
    // "now" is in the last day; a day old only in the two days; the future and the undated in neither.
    EXPECT_EQ(found, (Words{"Fed rate published at now", "Fed rate exactly one day old"}));
}

}  // namespace
}  // namespace ondrika
