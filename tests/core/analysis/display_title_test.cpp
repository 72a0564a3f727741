#include <gtest/gtest.h>

#include <string>

#include "core/analysis/display_title.h"

namespace ondrika {
namespace {

TEST(DisplayTitle, ShortTitles) {
    struct Case {
        const char* why;
        std::string title;
        std::string expected;
    };
    const Case cases[] = {
        {"central bank with a one-word verb", "Will the Fed cut rates in March?", "Fed cuts rates in March"},
        {"central bank of several words", "Will the Bank of England hold rates in May?",
         "Bank of England holds rates in May"},
        {"the longer bank name wins over Fed",
         "Will the Federal Reserve decrease interest rates by 50 bps after the June meeting?",
         "Federal Reserve cuts interest rates by 50 bps after the June meeting"},
        {"bank without a leading the", "Will ECB raise rates in July?", "ECB raises rates in July"},
        {"coin", "Will Bitcoin reach $150,000 by December 31?", "Bitcoin reaches $150,000 by December 31"},
        {"price of is dropped, two-word verb", "Will the price of Ethereum dip below $2,000 in May?",
         "Ethereum dips below $2,000 in May"},
        {"two-word verb that shares its first word", "Will BTC close above $90k on Friday?",
         "BTC closes above $90k on Friday"},
        {"level rule comes before the coin rule", "Will Bitcoin be above $100,000 on June 30?",
         "Bitcoin above $100,000 on June 30"},
        {"level with a leading the", "Will the Lakers be over 45.5 wins?", "Lakers over 45.5 wins"},
        {"level subject with punctuation", "Will AT&T's Stock.Price be between $20 and $25?",
         "AT&T's Stock.Price between $20 and $25"},
        {"level subject of five capitalised words is too long",
         "Will The Big Red Fast Car be above 100?", "Will The Big Red Fast Car be above 100?"},
        {"there be", "Will there be a US recession in 2025?", "A US recession in 2025"},
        {"other will questions stay whole", "Will Spain win the World Cup?", "Will Spain win the World Cup?"},
        {"not a question of will loses its mark", "Fed decision in March?", "Fed decision in March"},
        {"the whole title is trimmed first", "  Will there be a shutdown?  ", "A shutdown"},
        {"line breaks around the title go too", "\n Will the Fed hike rates? \n", "Fed hikes rates"},
        {"lower-case will is not recognised", "will it rain?", "will it rain"},
        {"only one trailing mark goes", "Who wins??", "Who wins?"},
        {"a lone mark", "?", ""},
        {"empty", "", ""},
        {"nothing follows the bank's verb", "Will the Fed cut?", "Will the Fed cut?"},
        {"a level must start with a capital", "Will the S&P 500 be above 6000?", "Will the S&P 500 be above 6000?"},
        {"matching is case-sensitive", "Will bitcoin hit $100k?", "Will bitcoin hit $100k?"},
        {"no trimming after the mark goes", "Fed decision ?", "Fed decision "},
        {"spaces inside the question are trimmed", "Will  Solana touch $300 ?", "Solana touches $300"},
        {"there be keeps the rest as written", "Will there be éclairs?", "Éclairs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(DisplayTitle::shortTitle(c.title), c.expected);
    }
}

TEST(DisplayTitle, MatchGivesEveryGroup) {
    EXPECT_EQ(DisplayTitle::match("(a)(x)?(b)", "zab"), (std::vector<std::string>{"ab", "a", "", "b"}));
    EXPECT_EQ(DisplayTitle::match("q", "zab"), std::nullopt);
    EXPECT_EQ(DisplayTitle::match("(", "zab"), std::nullopt);
}

}  // namespace
}  // namespace ondrika
