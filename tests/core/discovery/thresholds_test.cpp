/*
 * Pins how a price level and a direction are read from a market's wording, which is what a ladder
 * needs before it can compare rungs. Levels are found by comparing the questions of one event:
 * numbers they share are dropped, and a market gets a level only if one number of its own is left.
 * Direction is read from each market alone, out of its question and its group label.
 */
#include <gtest/gtest.h>

#include "core/discovery/opportunities.h"
#include "market_samples.h"

namespace ondrika {
namespace {

using testing::polymarket;
using Direction = Opportunities::Direction;

// All three questions contain 31 and 2025, so those cancel out and leave 100, 120 and 80.
// Direction plays no part here, and the dip market gets its level like the others.
TEST(Levels, eachMarketGetsTheNumberItsSiblingsLack) {
    const std::vector<Market> event = {
        polymarket("1", "Will the price reach $100 by December 31, 2025?", 0.5),
        polymarket("2", "Will the price reach $120 by December 31, 2025?", 0.4),
        polymarket("3", "Will the price dip to $80 by December 31, 2025?", 0.3),
    };
    const std::map<std::string, double> expected = {
        {"polymarket:1", 100}, {"polymarket:2", 120}, {"polymarket:3", 80}};
    EXPECT_EQ(Opportunities::levels(event), expected);
}

TEST(Levels, marketsWithoutExactlyOneOwnNumberGetNone) {
    struct Case {
        const char* name;
        std::vector<Market> markets;
        std::map<std::string, double> expected;
    };
    // Each market is judged separately: in the case with two own numbers, 120 and 130 leave the
    // second market without a level while the first keeps its 100. Years and written days are
    // ignored even when they differ, and suffixes scale the amount, so $1.5M becomes 1500000.
    const Case cases[] = {
        {"no markets", {}, {}},
        {"one market: all its numbers are common", {polymarket("1", "Will it reach 100 by 2025?", 0.5)}, {}},
        {"two own numbers",
         {polymarket("1", "Will it reach 100 in 2026?", 0.5), polymarket("2", "Between 120 and 130 in 2026?", 0.5)},
         {{"polymarket:1", 100}}},
        {"no own number",
         {polymarket("1", "Will it reach 100?", 0.5), polymarket("2", "Will it reach 100 or more?", 0.5)},
         {}},
        {"years never count",
         {polymarket("1", "Will it reach 100 by 2025?", 0.5), polymarket("2", "Will it reach 100 by 2026?", 0.5)},
         {}},
        {"scaled amounts", {polymarket("1", "BTC above $90k?", 0.5), polymarket("2", "BTC above $1.5M?", 0.5)},
         {{"polymarket:1", 90000}, {"polymarket:2", 1500000}}},
        // A ladder of dates: the days told apart are no levels, so the rungs have none.
        {"written days are no levels",
         {polymarket("1", "Will Bitcoin reach $150k by June 29?", 0.5),
          polymarket("2", "Will Bitcoin reach $150k by June 30?", 0.5)},
         {}},
        {"levels beside written days",
         {polymarket("1", "Will Bitcoin reach $150k by June 29?", 0.5),
          polymarket("2", "Will Bitcoin reach $160k by June 30?", 0.5)},
         {{"polymarket:1", 150000}, {"polymarket:2", 160000}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Opportunities::levels(c.markets), c.expected);
    }
}

TEST(Direction, downWordsWinAndArrowsCount) {
    struct Case {
        const char* question;
        std::optional<std::string> label;
        std::optional<Direction> expected;
    };
    // A question with both kinds of word, such as "Above or below", counts as down. The Friday
    // questions have no direction word, so their answer must come from the label. Letter case does
    // not matter, and no match gives no direction.
    const Case cases[] = {
        {"Will Bitcoin reach $120k?", std::nullopt, Direction::up},
        {"Will Bitcoin dip to $80k?", std::nullopt, Direction::down},
        {"Above or below 100?", std::nullopt, Direction::down},
        {"Bitcoin price on Friday", std::string("↑ 120,000"), Direction::up},
        {"Bitcoin price on Friday", std::string("↓ 80,000"), Direction::down},
        {"Bitcoin price on Friday", std::string("More than 5"), Direction::up},
        {"WILL IT FALL BELOW 3%?", std::nullopt, Direction::down},
        {"Who wins the final?", std::nullopt, std::nullopt},
        // Whole words only: "overall" is not "over", "hits" is not "hit".
        {"Overall hits leader?", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.question);
        Market market = polymarket("1", c.question, 0.5);
        market.groupLabel = c.label;
        EXPECT_EQ(Opportunities::direction(market), c.expected);
    }
}

}  // namespace
}  // namespace ondrika
