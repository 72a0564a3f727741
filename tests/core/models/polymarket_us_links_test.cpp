#include <gtest/gtest.h>

#include "core/models/polymarket_us_links.h"

namespace ondrika {
namespace {

Endpoints web() {
    Endpoints endpoints;
    endpoints.polymarketUSWeb = "https://us.example";
    return endpoints;
}

TEST(PolymarketUSLinks, PagesBySlugAndLeague) {
    using Opt = std::optional<std::string>;
    struct Case {
        const char* name;
        Opt event, market, league;
        const char* url;
    };
    const Case cases[] = {
        {"sports page with market", "lal-bos", "lal-bos-ml", "nba", "https://us.example/sports/nba/lal-bos?marketSlug=lal-bos-ml"},
        {"sports page, empty market slug", "lal-bos", "", "nba", "https://us.example/sports/nba/lal-bos?marketSlug="},
        {"sports page, no market slug", "lal-bos", std::nullopt, "nba", "https://us.example/sports/nba/lal-bos"},
        {"event page ignores the market slug", "fed", "fed-cut", std::nullopt, "https://us.example/event/fed"},
        {"empty league is the event page", "fed", "fed-cut", "", "https://us.example/event/fed"},
        {"no event slug searches", std::nullopt, "x", "nba", "https://us.example/search?q=fed%20cut%20rates%20march"},
        {"empty event slug searches", "", "x", "nba", "https://us.example/search?q=fed%20cut%20rates%20march"},
        {"pieces are encoded", "a/b?c", "m&n=1", "x y", "https://us.example/sports/x%20y/a%2Fb%3Fc?marketSlug=m%26n%3D1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PolymarketUS::webURL(c.event, c.market, c.league, "Will the Fed cut rates in March?", web()), c.url);
    }
}

TEST(PolymarketUSLinks, SignificantWords) {
    struct Case {
        const char* text;
        const char* words;
    };
    const Case cases[] = {
        {"Will the Fed cut rates in March?", "fed cut rates march"},
        {"U.S. GDP above $100k?", "u.s gdp above $100k"},
        {"Is it's the same as its?", "it's same as"},
        {"-leading dash -x", "leading dash x"},
        {"one two three four five six seven eight nine", "one two three four five six"},
        {"Will the one be in it?", "one"},
        {"the a an of", ""},
        {"Élection présidentielle 2027", "élection présidentielle 2027"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(PolymarketUS::searchWords(c.text), c.words);
    }
    EXPECT_EQ(PolymarketUS::searchURL("the a an", web()), "https://us.example/search?q=");
}

TEST(PolymarketUSLinks, QuestionWording) {
    EXPECT_EQ(PolymarketUS::question("Election winner", std::nullopt), "Election winner");
    EXPECT_EQ(PolymarketUS::question("Election winner", "Election Winner"), "Election winner");
    EXPECT_EQ(PolymarketUS::question("Election winner", "  Party A\t"), "Election winner \u2014 Party A");
    EXPECT_EQ(PolymarketUS::question("Election winner", "   "), "Election winner");
}

}  // namespace
}  // namespace ondrika
