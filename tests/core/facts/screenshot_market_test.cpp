/*
 * Checks how the text of a screenshot becomes a market with two outcomes, Yes and No. The first
 * tests take the question and the venue's name out of raw lines; the later ones call build, which
 * combines both with the prices it finds and returns nothing when a question or a usable price is
 * lacking. An unknown venue does not stop it. The tests share no state, and each table runs under
 * a trace that names the failing case.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/facts/screenshot_market.h"

namespace ondrika {
namespace {

TEST(ScreenshotMarket, Question) {
    struct Case {
        const char* name;
        std::string text;
        std::optional<std::string> expected;
    };
    // A line with a question mark is extended upwards, by four lines at most, to one that opens
    // with a question word. In the five-line case "Will" is the fourth line above "hit?" and is
    // reached; adding "red" makes it the fifth, and "hit?" alone has too few words. The Zoë pair
    // has 18 and 19 characters but 20 and 19 bytes, so counting bytes would pick the wrong line.
    const Case cases[] = {
        {"a short question with its price", "Who will win?\n62¢", "Who will win?"},
        {"a question over two lines", "Will the Fed cut rates\nin March?\n62%\n40%", "Will the Fed cut rates in March?"},
        {"a price line stops the walk", "Will it rain\n45%\nbefore the end of June?", "before the end of June?"},
        {"a volume line stops the walk", "Will it rain\n$2m Vol.\nbefore the end of June?", "before the end of June?"},
        {"another question stops the walk", "Is it on?\nand will it rain all of June?", "and will it rain all of June?"},
        {"the walk reaches four lines up",
         "Will\nthe\nbig\nstorm\nhit?", "Will the big storm hit?"},
        {"but no further", "Will\nthe\nbig\nred\nstorm\nhit?", std::nullopt},
        {"question word in any case", "WHICH team\nwins the cup?", "WHICH team wins the cup?"},
        {"the question line itself may open it", "Header line here\nDoes Spain win the cup?", "Does Spain win the cup?"},
        {"the longest of several candidates", "Who wins the cup?\n62¢\nWill Spain win the World Cup?",
         "Will Spain win the World Cup?"},
        {"the first of equally long candidates", "Who wins cup A?\nWho wins cup B?", "Who wins cup A?"},
        {"length counts characters, not bytes", "Will Zoë go ahëad?\nWill Zoe go aheads?", "Will Zoe go aheads?"},
        {"two words are no candidate: the longest plain line", "Who wins?\nPremier League title race 2025\nAll markets",
         "Premier League title race 2025"},
        {"plain lines need four words with letters", "Who wins?\nTop 3 4 5 6\nLakers 62% Celtics 38% now", std::nullopt},
        {"words with letters only", "Fed cut 25 bps?", "Fed cut 25 bps?"},
        {"digits do not count as words", "Fed 25 50 75?", std::nullopt},
        {"spaces and tabs trimmed", "  \tWill it snow in Oslo?\t ", "Will it snow in Oslo?"},
        {"other line breaks", "Will it snow\r\nin Oslo\u2028on Friday?\u2029", "Will it snow in Oslo on Friday?"},
        {"a blank line is still a line", "Will it\n \nsnow today?", "Will it  snow today?"},
        {"nothing at all", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ScreenshotMarket::question(c.text), c.expected);
    }
}

TEST(ScreenshotMarket, VenueName) {
    struct Case {
        const char* text;
        std::optional<std::string> expected;
    };
    // A name also counts inside a longer word and in any case. With two venues in the text their
    // order does not decide: Polymarket wins although Kalshi stands first.
    const Case cases[] = {
        {"polymarket.com", "Polymarket"},
        {"Polymarket US · Sports", "Polymarket"},
        {"trade on notkalshiapp", "Kalshi"},
        {"Kalshi and Polymarket", "Polymarket"},
        {"CRYPTO.COM predictions", "Crypto.com"},
        {"Smarkets exchange", "Smarkets"},
        {"Some other site", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ScreenshotMarket::venueName(c.text), c.expected);
    }
}

TEST(ScreenshotMarket, SearchMarket) {
    struct Case {
        const char* name;
        std::string text;
        double yes;
        std::string venue;
    };
    // Two prices count as the sides of one market when their sum is within 0.06 of a dollar, and
    // are then scaled to add up to 1: 0.62 + 0.40 = 1.02 gives Yes 0.62 / 1.02, about 0.608. At
    // 0.62 + 0.30 = 0.92 the second price is ignored and No is 0.38. Zeros must go before the
    // first two are picked, or 100% would take the place of 62¢.
    const Case cases[] = {
        {"one price stays as read", "Kalshi\nWho will win?\n62¢", 0.62, "Kalshi"},
        {"two prices near a dollar are shared", "Will the Fed cut rates\nin March?\n62%\n40%", 0.62 / 1.02,
         "an unknown venue"},
        {"exactly 0.06 off a dollar still counts", "Will it snow in Oslo?\n47¢\n47¢", 0.5, "an unknown venue"},
        {"two prices far from a dollar", "Will it snow in Oslo?\n62¢\n30¢", 0.62, "an unknown venue"},
        {"only the first two prices count", "Will it snow in Oslo?\n62¢\n30¢\n38¢", 0.62, "an unknown venue"},
        {"prices of 0 are left out first", "Will it snow in Oslo?\n100%\n62¢\n38¢", 0.62, "an unknown venue"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto found = ScreenshotMarket::build(c.text);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->venueName, c.venue);
        const Market& market = found->market;
        EXPECT_EQ(market.category, c.venue);
        // An assertion that ends the test here, because the next lines index both outcomes.
        ASSERT_EQ(market.outcomes.size(), 2u);
        EXPECT_NEAR(market.outcomes[0].price, c.yes, 1e-12);
        EXPECT_NEAR(market.outcomes[1].price, 1 - c.yes, 1e-12);
    }
}

TEST(ScreenshotMarket, SearchMarketRecord) {
    const auto found = ScreenshotMarket::build("Robinhood\nWill it snow in Oslo?\n62¢");
    ASSERT_TRUE(found);
    Market expected;
    expected.venue = Venue::other;
    // Taken from the result, so that the comparison covers the other fields; the identifier's form
    // is checked separately below.
    expected.venueID = found->market.venueID;
    expected.question = "Will it snow in Oslo?";
    expected.category = "Robinhood";
    expected.outcomes = {{"Yes", 0.62, std::nullopt}, {"No", 1 - 0.62, std::nullopt}};
    EXPECT_EQ(found->market, expected);
    EXPECT_EQ(found->market.id(), "other:" + found->market.venueID);

    // The identifier follows the question alone.
    EXPECT_TRUE(found->market.venueID.starts_with("screenshot-"));
    // Needed beside the next check: a search for non-digits that starts at 11, the length of
    // "screenshot-", also finds nothing when no digits follow.
    EXPECT_GT(found->market.venueID.size(), std::string("screenshot-").size());
    EXPECT_EQ(found->market.venueID.find_first_not_of("0123456789", 11), std::string::npos);
    EXPECT_EQ(ScreenshotMarket::build("Will it snow in Oslo?\n40%")->market.venueID, found->market.venueID);
    EXPECT_NE(ScreenshotMarket::build("Will it snow in Rome?\n40%")->market.venueID, found->market.venueID);
}

TEST(ScreenshotMarket, NothingToBuild) {
    // Each text lacks a question or a usable price. A price of 0 counts as none, so 100% leaves
    // the second text without one.
    const char* texts[] = {
        "Will it snow in Oslo?",          // no price
        "Will it snow in Oslo?\n100%",    // 100% reads as 0
        "62¢\n38¢",                       // no question
        "Yes\nNo\n62¢",                   // no line long enough
        "",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ScreenshotMarket::build(text), std::nullopt);
    }
}

}  // namespace
}  // namespace ondrika
