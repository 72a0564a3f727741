/*
 * Pins the keys and texts that the watch builds for price moves, news stories and price mistakes.
 * Each key joins a kind with the ids involved, so equal events give equal keys and a larger move
 * gives a new one.
 */
#include <gtest/gtest.h>

#include <limits>

#include "core/discovery/watch.h"
#include "market_samples.h"

namespace ondrika {
namespace {

// The number at the end of the key is the change divided by 0.05, cut toward zero and signed. A
// change of 0.049 is 0.98 steps and gives no key.
TEST(WatchMoveKey, countsWholeStepsOfFivePoints) {
    struct Case {
        const char* name;
        double from;
        double to;
        std::optional<std::string> expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // In binary 0.60 − 0.50 comes out just under 0.1, a hair below two steps. Plain truncation
    // would report one step, so the count needs a small tolerance, yet one too small to let 0.549
    // through.
    const Case cases[] = {
        {"one step up", 0.50, 0.55, "move:polymarket:1:1"},
        {"just short of a step", 0.50, 0.549, std::nullopt},
        {"four steps down", 0.40, 0.20, "move:polymarket:1:-4"},
        // Decimal differences land a hair short of whole steps in binary; they still count whole.
        {"ten points is two steps", 0.50, 0.60, "move:polymarket:1:2"},
        {"ten points down is two steps", 0.60, 0.50, "move:polymarket:1:-2"},
        {"from 0.10 to 0.20", 0.10, 0.20, "move:polymarket:1:2"},
        {"five points from 0.20", 0.20, 0.25, "move:polymarket:1:1"},
        {"all the way", 0.0, 1.0, "move:polymarket:1:20"},
        {"no move", 0.42, 0.42, std::nullopt},
        {"not a number", 0.42, nan, std::nullopt},
        {"infinite", 0.42, std::numeric_limits<double>::infinity(), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Watch::moveKey("polymarket:1", c.from, c.to), c.expected);
    }
}

TEST(WatchMoveKey, theTenPointMoveGetsAKeyOfItsOwn) {
    const auto five = Watch::moveKey("polymarket:1", 0.50, 0.55);
    const auto ten = Watch::moveKey("polymarket:1", 0.50, 0.60);
    // Both keys must exist before they are dereferenced below.
    ASSERT_TRUE(five && ten);
    EXPECT_NE(*five, *ten);
}

TEST(WatchMoveText, wholePercentagesAndSignedPoints) {
    // Points are the plain difference of the percentages: 40% to 55% is +15, not the relative rise
    // of 37.5%.
    EXPECT_EQ(Watch::moveText("Fed cuts in March", 0.40, 0.55, "since you analysed it"),
              "Fed cuts in March: 40% → 55% since you analysed it (+15 points).");
    EXPECT_EQ(Watch::moveText("Fed cuts in March", 0.55, 0.40, "since you bought"),
              "Fed cuts in March: 55% → 40% since you bought (-15 points).");
}

TEST(WatchKeys, storyAndMistakeKeysJoinTheirPartsUnchanged) {
    // The address contains colons itself and is not escaped, so a key can be compared but not
    // split back into its parts at the colons.
    EXPECT_EQ(Watch::storyKey("kalshi:KX-1", "https://news.example/a:b?c=d"),
              "story:kalshi:KX-1:https://news.example/a:b?c=d");
    Opportunity mistake;
    mistake.kind = Opportunity::Kind::crossVenue;
    mistake.legs = {{testing::polymarket("7", "Q", 0.4), 0, 0.4}, {testing::yesNo(Venue::kalshi, "K", "Q", 0.5), 1, 0.5}};
    // The key is the finding's id behind a prefix, so changed leg costs do not change it.
    EXPECT_EQ(Watch::mistakeKey(mistake), "mistake:crossVenue:polymarket:7/0,kalshi:K/1");
}

}  // namespace
}  // namespace ondrika
