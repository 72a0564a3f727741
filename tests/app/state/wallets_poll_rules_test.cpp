/*
 * Checks the parts of WalletPoll that need no app state: which trades a practice copy may follow,
 * how a trade is worded as a notification, and under which market and note a copy is booked. The
 * tests hand a PublicTrade, or just the wallet's label, to static functions and compare the
 * result, so the order of calls does not matter.
 */
#include "app/state/wallet_poll.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace ondrika {
namespace {

PublicTrade trade(TradeSide side, double size, double price) {
    PublicTrade trade;
    trade.wallet = "0xabc";
    trade.side = side;
    trade.tokenID = "tok";
    trade.conditionID = "0xcond";
    trade.outcome = "Yes";
    trade.marketTitle = "Will it rain?";
    trade.size = size;
    trade.price = price;
    return trade;
}

TEST(WalletPollRules, PracticeCopiesOnlyBuysStrictlyInsideTheEdges) {
    struct Case {
        const char* name;
        TradeSide side;
        double price;
        bool copied;
    };
    // Both edges are excluded: 0.01 and 0.99 are refused, 0.0101 passes. NaN compares false with
    // everything, so the range has to be written as a condition to accept, not one to reject.
    const Case cases[] = {
        {"a buy at 40 cents", TradeSide::buy, 0.4, true},       {"a sell", TradeSide::sell, 0.4, false},
        {"a buy at exactly 0.01", TradeSide::buy, 0.01, false}, {"a buy at exactly 0.99", TradeSide::buy, 0.99, false},
        {"a buy just inside", TradeSide::buy, 0.0101, true},    {"a buy not a number", TradeSide::buy, NAN, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WalletPoll::opensPracticeCopy(trade(c.side, 10, c.price)), c.copied);
    }
}

TEST(WalletPollRules, TheNoticeNamesTheWalletAndCutsTheAmountToWholeDollars) {
    struct Case {
        const char* name;
        TradeSide side;
        double size;
        double price;
        const char* body;
    };
    // 150 x 0.333 is 49.95 and shows as $49, because the amount is cut and not rounded. Infinity
    // has no whole-dollar value, so it is shown as $0.
    const Case cases[] = {
        {"150 shares at 0.333 are 49.95", TradeSide::buy, 150, 0.333, "BUY Yes · Will it rain? · $49"},
        {"a sell", TradeSide::sell, 1000, 0.5, "SELL Yes · Will it rain? · $500"},
        {"under a dollar", TradeSide::buy, 1, 0.99, "BUY Yes · Will it rain? · $0"},
        {"an impossible amount", TradeSide::buy, std::numeric_limits<double>::infinity(), 0.5,
         "BUY Yes · Will it rain? · $0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto notice = WalletPoll::notice("Whale A", trade(c.side, c.size, c.price));
        EXPECT_EQ(notice.title, "Whale A traded");
        EXPECT_EQ(notice.body, c.body);
    }
}

TEST(WalletPollRules, APracticeCopyIsBookedOnTheTradesConditionWithTheWalletsName) {
    // The market id is built from the trade's condition, not its token, so copies of either
    // outcome land on the same market.
    EXPECT_EQ(WalletPoll::practiceMarketID(trade(TradeSide::buy, 1, 0.5)), "polymarket:0xcond");
    EXPECT_EQ(WalletPoll::practiceNote("Whale A"), "Copied Whale A");
}

}  // namespace
}  // namespace ondrika
