/*
 * Checks the names of the explore topics and how a market is given its subject. A category that is
 * recognised decides; otherwise the question and event title are reduced to lower-case words and
 * searched for keywords. The tests for category pieces and for word splitting cover the two steps
 * that the last test puts together.
 */
#include <gtest/gtest.h>

#include "core/discovery/explore_topic.h"
#include "market_samples.h"

namespace ondrika {
namespace {

// Pins the titles and their order. Reading a title back is case-sensitive, so "trending" finds
// nothing.
TEST(ExploreTopic, titlesRoundTripInDeclarationOrder) {
    std::vector<std::string> titles;
    for (const auto topic : ExploreTopicInfo::allCases) {
        titles.push_back(ExploreTopicInfo::rawValue(topic));
        EXPECT_EQ(ExploreTopicInfo::fromRaw(titles.back()), topic);
    }
    const std::vector<std::string> expected = {"Trending", "Ending soon", "Big movers", "Politics", "Sports",
                                               "Crypto",   "Economy",     "World",      "Culture"};
    EXPECT_EQ(titles, expected);
    EXPECT_FALSE(ExploreTopicInfo::fromRaw("trending").has_value());
    // Movers picks markets by how they moved, not by what they are about, so it can't be a
    // market's subject.
    EXPECT_FALSE(ExploreTopicInfo::isSubject(ExploreTopic::movers));
    EXPECT_TRUE(ExploreTopicInfo::isSubject(ExploreTopic::culture));
}

TEST(ExploreTopic, categoryPiecesAreTrimmedLowerCasedAndTriedInOrder) {
    struct Case {
        const char* name;
        std::optional<std::string> category;
        std::optional<ExploreTopic> expected;
    };
    // The category is split at commas and the first piece that is known wins. In "Weather,, Fed
    // Rates" the unknown and the empty piece are passed over, and "fed rates" gives economy.
    const Case cases[] = {
        {"first piece wins", "Sports, Politics", ExploreTopic::sports},
        {"trimmed and lower-cased", "  Pop Culture\t", ExploreTopic::culture},
        {"unknown", "Weather", std::nullopt},
        {"trailing comma", "crypto,", ExploreTopic::crypto},
        {"unknown piece passed over", "Weather,, Fed Rates", ExploreTopic::economy},
        {"empty", "", std::nullopt},
        {"missing", std::nullopt, std::nullopt},
        // Line breaks are not trimmed.
        {"line break", "politics\n", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ExploreTopicInfo::fromCategory(c.category), c.expected);
    }
}

TEST(ExploreTopic, wordsKeepsLettersDigitsAndFourSigns) {
    struct Case {
        const char* text;
        const char* expected;
    };
    // The signs kept are & / $ and -; other punctuation becomes a break. The result starts and
    // ends with a space, so a keyword with a space on both sides matches whole words only, even at
    // the ends. Empty text gives just those two spaces. Lower-casing must reach beyond ASCII, as É
    // shows.
    const Case cases[] = {
        {"Bitcoin's price on Friday?", " bitcoin s price on friday "},
        {"S&P 500 / O/U $5-10", " s&p 500 / o/u $5-10 "},
        {"Élection à Zürich", " élection à zürich "},
        {"", "  "},
        {"?!.", "  "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ExploreTopicInfo::words(c.text), c.expected);
    }
}

TEST(ExploreTopic, subjectFromCategoryThenWholeWordKeywords) {
    struct Case {
        const char* question;
        std::optional<std::string> eventTitle;
        std::optional<std::string> category;
        std::optional<ExploreTopic> expected;
    };
    // Subjects are tried in a fixed order, not by place in the text: "election" comes before
    // "World Cup", yet sports wins. "UN" gives world, but the same letters in "uninterrupted" must
    // not. The category Politics overrides the "vs" in the question, while the unknown Weather
    // leaves the decision to the keywords.
    const Case cases[] = {
        {"Team A vs Team B: who wins?", std::nullopt, std::nullopt, ExploreTopic::sports},
        {"Ceasefire before the election?", std::nullopt, std::nullopt, ExploreTopic::world},
        {"Will the election be held before the World Cup?", std::nullopt, std::nullopt, ExploreTopic::sports},
        {"Bitcoin's price on Friday", std::nullopt, std::nullopt, ExploreTopic::crypto},
        {"Will the S&P 500 close higher?", std::nullopt, std::nullopt, ExploreTopic::economy},
        {"Will Ethereum flip?", std::nullopt, std::nullopt, ExploreTopic::crypto},
        {"Is this method sound?", std::nullopt, std::nullopt, std::nullopt},
        {"Will the federal budget pass?", std::nullopt, std::nullopt, std::nullopt},
        {"Yes or no?", std::string("Champions League final"), std::nullopt, ExploreTopic::sports},
        {"Will the UN meet?", std::nullopt, std::nullopt, ExploreTopic::world},
        {"Will it run uninterrupted?", std::nullopt, std::nullopt, std::nullopt},
        {"Team A vs Team B", std::nullopt, std::string("Politics"), ExploreTopic::politics},
        {"Team A vs Team B", std::nullopt, std::string("Weather"), ExploreTopic::sports},
        {"Will it rain in Paris?", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.question);
        Market market = testing::polymarket("1", c.question, 0.5);
        market.eventTitle = c.eventTitle;
        market.category = c.category;
        EXPECT_EQ(ExploreTopicInfo::subject(market), c.expected);
    }
}

}  // namespace
}  // namespace ondrika
