#include "core/news/headline_filters.h"

#include <gtest/gtest.h>

#include <sstream>

#include "core/news/name_tagger.h"
#include "support/fake_news.h"
#include "support/fixtures.h"

namespace ondrika {
namespace {

using NewsFocus::Sides;
using testing::headline;
using testing::bareTitles;
using testing::newsMarket;
using Words = std::vector<std::string>;


Market basketball(const std::string& first, const std::string& second) {
    return newsMarket(first + " vs. " + second, {first, second}, "This market resolves on the basketball game.");
}


TEST(NewsFocusSides, NamesEachSideWithItsSearchWords) {
    struct Case {
        const char* name;
        Market market;
        std::optional<Sides> sides;
    };
    const Case cases[] = {
        {"a city key gives its nickname; a key with a club initial is dropped", basketball("Los Angeles L", "Boston"),
         Sides{Words{"Lakers"}, Words{"Celtics", "Boston"}}},
        {"a nickname gives its city key, which may be dropped", basketball("Lakers", "Celtics"),
         Sides{Words{"Lakers"}, Words{"Boston", "Celtics"}}},
        {"without a league the key stays bare and is dropped",
         newsMarket("Los Angeles L vs. Boston", {"Los Angeles L", "Boston"}), Sides{Words{}, Words{"Boston"}}},
        {"club words are cleaned off", newsMarket("Team Nova vs. Riverside FC", {"Team Nova", "Riverside FC"}),
         Sides{Words{"Team Nova", "Nova"}, Words{"Riverside FC", "Riverside"}}},
        {"a cleaned name under three characters is not added", newsMarket("Q7 Esports vs. Orbit", {"Q7 Esports", "Orbit"}),
         Sides{Words{"Q7 Esports"}, Words{"Orbit"}}},
        {"yes and no", newsMarket("Will it rain?"), std::nullopt},
        {"over and under", newsMarket("Total points?", {"Over", "Under"}), std::nullopt},
        {"up and down", newsMarket("Bitcoin today?", {"Up", "Down"}), std::nullopt},
        {"even and odd", newsMarket("Coin toss?", {"Even", "Odd"}), std::nullopt},
        {"draw and tie", newsMarket("Result?", {"Draw", "Tie"}), std::nullopt},
        {"capitals are still generic", newsMarket("Will it rain?", {"YES", "NO"}), std::nullopt},
        {"full-width yes is not plain lower-cased away", newsMarket("Will it rain?", {"ＹＥＳ", "ＮＯ"}),
         Sides{Words{"ＹＥＳ"}, Words{"ＮＯ"}}},
        {"three outcomes", newsMarket("Who wins?", {"Ann", "Bea", "Cy"}), std::nullopt},
        {"one outcome", newsMarket("Who wins?", {"Ann"}), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NewsFocus::sides(c.market), c.sides);
    }
}

TEST(NewsFocusLeague, ComesFromTheMarketsText) {
    struct Case {
        const char* name;
        Market market;
        const NewsFocus::LeagueTable* table;
    };
    const Case cases[] = {
        {"basketball in the rules", basketball("A", "B"), &NewsFocus::nba()},
        {"nba needs a leading space", newsMarket("NBA: Lakers vs. Celtics"), nullptr},
        {"nba after a space", newsMarket("Tonight's NBA game"), &NewsFocus::nba()},
        {"pro football in the event title", newsMarket("Who wins?", {"A", "B"}, "", "Pro Football Week 3"),
         &NewsFocus::nfl()},
        {"nfl anywhere, even inside inflation", newsMarket("Will inflation fall?"), &NewsFocus::nfl()},
        {"nothing", newsMarket("Will it rain?"), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NewsFocus::league(c.market), c.table);
    }
    EXPECT_EQ(NewsFocus::nicknames(basketball("Los Angeles L", "Boston")), (Words{"Lakers", "Celtics"}));
    EXPECT_TRUE(NewsFocus::nicknames(newsMarket("Los Angeles L vs. Boston", {"Los Angeles L", "Boston"})).empty());
}

TEST(NewsFocusSubject, FedMarketsAndSubjectWords) {
    EXPECT_TRUE(NewsFocus::isFed(newsMarket("Will the FOMC cut rates in June?")));
    EXPECT_TRUE(NewsFocus::isFed(newsMarket("Fed decreases by 25 bps after March meeting?")));
    EXPECT_TRUE(NewsFocus::isFed(newsMarket("Cut in June?", {"Yes", "No"}, "", "Federal Reserve interest rate")));
    EXPECT_FALSE(NewsFocus::isFed(newsMarket("Will interest rates rise in June?")));
    EXPECT_FALSE(NewsFocus::isFed(newsMarket("Will the Fed chair resign?")));

    EXPECT_EQ(NewsFocus::subjectTokens(newsMarket("Will Germany beat France in the Final on Sunday?")),
              (std::set<std::string>{"germany", "france", "final"}));
    // Generic, one-letter, month and lower-case words never count; the matcher's synonyms apply.
    EXPECT_EQ(NewsFocus::subjectTokens(newsMarket("Will BTC hit $100k in December? A new High for X")),
              (std::set<std::string>{"bitcoin", "high"}));
}

TEST(NewsFocusFilter, PricePredictionsAndNonLatinOutletsAreDropped) {
    EXPECT_TRUE(NewsFocus::isPrediction("bitcoin holds its ground", "coincodex news"));
    EXPECT_TRUE(NewsFocus::isPrediction("btc price prediction for 2026", "wire"));
    EXPECT_TRUE(NewsFocus::isPrediction("xrp could reach $5 by summer", "wire"));
    EXPECT_FALSE(NewsFocus::isPrediction("xrp could reach 5 dollars", "wire"));
    EXPECT_FALSE(NewsFocus::isPrediction("sec sues exchange", "wire"));

    const Market coin = newsMarket("Will Bitcoin reach $150k?");
    const std::vector<NewsItem> items = {
        headline("Bitcoin ETF sees record inflows", "Wire", std::nullopt),
        headline("Bitcoin price forecast for this week", "Wire", std::nullopt),
        headline("Bitcoin slides below support", "Changelly Blog", std::nullopt),
        headline("Bitcoin jumps on ETF news", "Новости", std::nullopt),
        headline("Bitcoin steadies after selloff", "Cafe\u0301 Crypto", std::nullopt),
        headline("Ethereum gains ground", "Wire", std::nullopt),
    };
    EXPECT_EQ(bareTitles(NewsFocus::filter(items, coin, {})), (Words{"Bitcoin ETF sees record inflows"}));
}

TEST(NewsFocusFilter, AFedMarketKeepsOnlyRateDecisionNews) {
    EXPECT_TRUE(NewsFocus::aboutFedDecision("fed holds rates steady", "wire"));
    EXPECT_TRUE(NewsFocus::aboutFedDecision("dollar slips as fomc holds rates", "wire"));
    EXPECT_FALSE(NewsFocus::aboutFedDecision("eur/usd rises after fed decision", "wire"));
    EXPECT_FALSE(NewsFocus::aboutFedDecision("gold climbs on rate cut hopes", "wire"));
    EXPECT_FALSE(NewsFocus::aboutFedDecision("fed holds rates steady", "fxstreet"));
    EXPECT_FALSE(NewsFocus::aboutFedDecision("fed holds rates steady", "daily forex report"));
    EXPECT_FALSE(NewsFocus::aboutFedDecision("jobs report beats forecasts", "wire"));
    EXPECT_FALSE(NewsFocus::aboutFedDecision("federalist papers turn 240", "wire"));

    const Market fed = newsMarket("Will the Fed cut interest rates in March?");
    const std::vector<NewsItem> items = {
        headline("Fed holds interest rates steady", "Wire", std::nullopt),
        headline("Gold jumps after Fed decision", "Metals Daily", std::nullopt),
        headline("Stocks and the FOMC: what to expect", "Ledger", std::nullopt),
        headline("Fed decision preview", "FX Street", std::nullopt),
    };
    EXPECT_EQ(bareTitles(NewsFocus::filter(items, fed, {})),
              (Words{"Fed holds interest rates steady", "Stocks and the FOMC: what to expect"}));
}

TEST(NewsFocusFilter, AGameNeedsBothSidesAndANicknameOnceTheLeagueIsKnown) {
    const std::vector<NewsItem> items = {
        headline("Lakers edge Celtics in overtime", "Wire", std::nullopt),
        headline("Lakers rout Warriors", "Wire", std::nullopt),
        headline("Los Angeles beats Boston at the buzzer", "Wire", std::nullopt),
        headline("LakersNation: Boston next", "Wire", std::nullopt),
        headline("Celtics-Lakers preview: injuries pile up", "Wire", std::nullopt),
    };
    EXPECT_EQ(bareTitles(NewsFocus::filter(items, basketball("Los Angeles L", "Boston"), {})),
              (Words{"Lakers edge Celtics in overtime", "Celtics-Lakers preview: injuries pile up"}));

    // Without a league the city names serve, and a side without words drops everything.
    const Market esports = newsMarket("Team Nova vs. Riverside FC", {"Team Nova", "Riverside FC"});
    const std::vector<NewsItem> match = {
        headline("Nova sweep Riverside in the final", "Wire", std::nullopt),
        headline("Nova roster change announced", "Wire", std::nullopt),
    };
    EXPECT_EQ(bareTitles(NewsFocus::filter(match, esports, {})), (Words{"Nova sweep Riverside in the final"}));
    EXPECT_TRUE(NewsFocus::filter(items, newsMarket("LA game", {"Los Angeles L", "Boston"}), {}).empty());
}

TEST(NewsFocusFilter, OtherMarketsNeedASubjectWordOrOneOfTheNamesAsAWholeWord) {
    const Market election = newsMarket("Will Marta Quell win the Zorvia presidential election?");
    const std::vector<NewsItem> items = {
        headline("Quell leads in latest poll", "Wire", std::nullopt),
        headline("Ortiz gains in polls", "Wire", std::nullopt),
        headline("Ortizmania sweeps the capital", "Wire", std::nullopt),
        headline("Weather turns cold", "Wire", std::nullopt),
    };
    EXPECT_EQ(bareTitles(NewsFocus::filter(items, election, {})), (Words{"Quell leads in latest poll"}));
    EXPECT_EQ(bareTitles(NewsFocus::filter(items, election, {"Ortiz"})),
              (Words{"Quell leads in latest poll", "Ortiz gains in polls"}));
    // A question without a capitalised word keeps every headline.
    EXPECT_EQ(NewsFocus::filter(items, newsMarket("will it rain tomorrow?"), {}).size(), items.size());
}

TEST(NewsFocusMentions, AWordCountsOnlyAwayFromLettersAndDigits) {
    struct Case {
        const char* text;
        const char* word;
        bool mentioned;
    };
    const Case cases[] = {
        {"go lakers!", "Lakers", true},   {"lakersnation", "lakers", false}, {"lakers2 wins", "lakers", false},
        {"the-lakers-win", "lakers", true}, {"lakers", "lakers", true},      {"ébc lakers", "Lakers", true},
        {"celtics vs lakers", "LAKERS", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.word);
        EXPECT_EQ(NewsFocus::mentions(c.text, c.word), c.mentioned);
    }
}

TEST(NameTagger, TagsThePersonNamesOfTheFixtureHeadlines) {
    std::istringstream lines(testing::fixtureText("news/person_names.tsv"));
    std::string line;
    int checked = 0;
    while (std::getline(lines, line)) {
        if (line.empty() || line.front() == '#') continue;
        const auto tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << line;
        const std::string text = line.substr(0, tab);
        Words expected;
        std::istringstream names(line.substr(tab + 1));
        for (std::string name; std::getline(names, name, '|');) {
            if (!name.empty()) expected.push_back(name);
        }
        SCOPED_TRACE(text);
        EXPECT_EQ(NameTagger::personNames(text, NewsFocus::nameStopWords()), expected);
        ++checked;
    }
    EXPECT_GE(checked, 20);
}

TEST(NewsFocusCoNames, PeopleInMoreThanOneHeadlineMostFrequentFirst) {
    const Market election = newsMarket("Will Marta Quell win the Zorvia presidential election?");
    const std::vector<NewsItem> items = {
        headline("Quell leads Ortiz by four points, poll shows", "Wire", std::nullopt),
        headline("Dana Ortiz rallies supporters in Valdora", "Ledger", std::nullopt),
        headline("Rivals circle as Ivo Brandt warns Ortiz over budget", "Wire", std::nullopt),
        headline("Ortiz\u2019s campaign rejects Brandt\u2019s claims", "Post", std::nullopt),
        headline("Marta Quell unveils plan with Quell allies", "Wire", std::nullopt),
        headline("Ivo Brandt backs Dana Ortiz", "Daily", std::nullopt),
        headline("Lena Voss praises Ortiz", "Daily", std::nullopt),
    };
    // ortiz 6, brandt 3, dana 2; voss and lena once; ivo is too short; marta and quell are the subject.
    EXPECT_EQ(NewsFocus::coNames(items, election), (Words{"Ortiz", "Brandt", "Dana"}));

    const std::vector<NewsItem> tied = {
        headline("Voters cheer as Ivo Brandt meets Dana Ortiz", "Wire", std::nullopt),
        headline("Again, Ivo Brandt meets Dana Ortiz", "Ledger", std::nullopt),
    };
    EXPECT_EQ(NewsFocus::coNames(tied, election), (Words{"Brandt", "Dana", "Ortiz"}));
    EXPECT_TRUE(NewsFocus::coNames({}, election).empty());
}

}  // namespace
}  // namespace ondrika
