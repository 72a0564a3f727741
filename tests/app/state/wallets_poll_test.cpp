/*
 * Runs whole wallet polls of AppState against a faked Polymarket and checks what they leave
 * behind: last-seen times, the recent list, practice positions and notifications. A test sets the
 * venue's trades first, then makes the state, follows wallets and waits for the poll. The
 * last-seen time ties it together: trades after it are new, and moving it forward keeps the next
 * poll from handling them again. It has to be saved before a trade is copied, so that a restart
 * cannot copy twice. Polls do not overlap, and the wallet list may change while one waits for a
 * reply.
 */
#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/state/app_state.h"
#include "app/state/wallet_poll.h"
#include "scoring_world.h"
#include "support/fake_polymarket.h"

namespace ondrika {
namespace {

using testing::FakeReply;
using testing::StateWorld;

const double since = 1'800'000'000;  // seconds since 1970 of the newest trade already handled

// Each wallet starts with its last-seen time at since, so a trade at since + 1 is the earliest
// whole second that counts as new. Practice copying is off unless asked for, with a stake of 10
// dollars.
TrackedWallet followed(const std::string& address, const std::string& label, bool practice = false) {
    TrackedWallet wallet;
    wallet.address = address;
    wallet.label = label;
    wallet.paperCopyEnabled = practice;
    wallet.paperCopyStake = 10;
    wallet.lastSeenTimestamp = since;
    return wallet;
}

// The token is named after the trade's second, so trades at different times have different tokens
// while sharing one condition.
Json trade(const std::string& wallet, const std::string& side, double size, double price, double at) {
    return testing::fakeTrade(wallet, side, "tok-" + std::to_string(std::int64_t(at)), size, price, at, "Yes", "0xcond");
}

TEST(WalletPoll, OnlyTradesAfterTheLastSeenOneAreNewAndTheNewestIsTold) {
    StateWorld w;
    w.world.polymarket().setTrades({trade("0xA", "BUY", 150, 0.333, since + 30), trade("0xA", "SELL", 5, 0.5, since + 20),
                                    trade("0xA", "BUY", 8, 0.5, since + 10), trade("0xA", "BUY", 99, 0.5, since)});
    AppState& state = w.make();
    state.setWallets({followed("0xA", "Whale A")});

    QCoro::waitFor(state.pollTrackedWallets());

    // The newest trade is the one at since + 30: 150 x 0.333 = 49.95, cut to $49.
    const std::vector<StateWorld::Posted> expected = {{"Whale A traded", "BUY Yes · Fake market · $49"}};
    EXPECT_EQ(w.posted, expected) << "three new trades, one notification, about the newest";
    EXPECT_EQ(state.wallets()[0].lastSeenTimestamp, since + 30);
    ASSERT_EQ(state.recentWalletTrades().size(), 3u) << "the trade at the last seen time is not new";
    EXPECT_EQ(secondsSinceEpoch(state.recentWalletTrades()[0].trade.timestamp), since + 30);
    EXPECT_EQ(state.recentWalletTrades()[0].wallet, "Whale A");

    // Nothing new on the next poll: nothing is told or listed again.
    QCoro::waitFor(state.pollTrackedWallets());
    EXPECT_EQ(w.posted.size(), 1u);
    EXPECT_EQ(state.recentWalletTrades().size(), 3u);
    EXPECT_EQ(tradeReads(w), 2u);
}

TEST(WalletPoll, WithCopyingOffTheLoopStillPollsAndAPollStillTellsAndCopiesForPractice) {
    StateWorld w;
    w.world.polymarket().setTrades({trade("0xA", "BUY", 10, 0.5, since + 1)});
    AppState& state = w.make();
    // Makes sure copying is really off by default; otherwise the rest would not show that polling
    // is independent of it.
    ASSERT_FALSE(state.copyRules().enabled);
    EXPECT_FALSE(WalletPoll::loopPolls(state.wallets())) << "nobody followed: nothing to poll";
    state.setWallets({followed("0xA", "Whale A", true)});
    EXPECT_TRUE(WalletPoll::loopPolls(state.wallets()));

    QCoro::waitFor(state.pollTrackedWallets());

    EXPECT_EQ(w.posted.size(), 1u);
    EXPECT_EQ(state.ledger().positions.size(), 1u);
}

TEST(WalletPoll, TheRecentListKeepsTwelveInterleavedAndPracticeCopiesOnlyFairBuys) {
    StateWorld w;
    std::vector<Json> trades;
    // Whale A gets seconds 2 to 16 and Whale B 3 to 17, so a list that merely joined the two
    // wallets' trades would come out in the wrong order.
    for (int i = 1; i <= 8; ++i) {
        trades.push_back(trade("0xA", "BUY", 10, 0.4, since + 2 * i));  // even seconds
        trades.push_back(trade("0xB", "BUY", 10, 0.4, since + 2 * i + 1));  // odd seconds
    }
    trades.push_back(trade("0xA", "SELL", 10, 0.4, since + 100));
    trades.push_back(trade("0xA", "BUY", 10, 0.01, since + 101));
    trades.push_back(trade("0xA", "BUY", 10, 0.99, since + 102));
    std::reverse(trades.begin(), trades.end());  // newest first, as the venue sends them
    w.world.polymarket().setTrades(trades);
    AppState& state = w.make();
    state.setWallets({followed("0xA", "Whale A", true), followed("0xB", "Whale B")});

    QCoro::waitFor(state.pollTrackedWallets());

    const auto& recent = state.recentWalletTrades();
    ASSERT_EQ(recent.size(), 12u);
    std::vector<double> times;
    for (const auto& pair : recent) times.push_back(secondsSinceEpoch(pair.trade.timestamp) - since);
    // Of 19 trades the newest twelve stay: the three from second 100 on, then 17 down to 9.
    // Seconds 2 to 8 fall off the end.
    const std::vector<double> newestFirst = {102, 101, 100, 17, 16, 15, 14, 13, 12, 11, 10, 9};
    EXPECT_EQ(times, newestFirst);
    EXPECT_EQ(recent[3].wallet, "Whale B");
    EXPECT_EQ(recent[4].wallet, "Whale A");

    // Whale A's eight buys at 40 cents are copied; its sell and its buys at 1 and 99 cents are not.
    const auto& positions = state.ledger().positions;
    ASSERT_EQ(positions.size(), 8u);
    // Copies are booked oldest first although the venue sends the newest first: position 0 opened
    // at second 2, position 7 at second 16.
    for (std::size_t i = 0; i < positions.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(secondsSinceEpoch(positions[i].openedAt), since + 2 * double(i + 1)) << "the trade's own time";
        EXPECT_EQ(positions[i].marketID, "polymarket:0xcond");
        EXPECT_EQ(positions[i].source, PaperPosition::Source::copyTrade);
        EXPECT_EQ(positions[i].note, "Copied Whale A");
        EXPECT_EQ(positions[i].entryPrice, 0.4);
        // The stake sets the size, not the trade's own 10 shares: 10 dollars at 0.4 buy 25.
        EXPECT_DOUBLE_EQ(positions[i].shares, 25);
    }
    // Eight copies at 10 dollars each leave 920 of the starting 1000.
    EXPECT_DOUBLE_EQ(state.ledger().cash, 1000 - 80);
    EXPECT_EQ(w.posted.size(), 2u) << "one notification per wallet";
}

TEST(WalletPoll, APracticeBuyTheLedgerRefusesIsSkipped) {
    StateWorld w;
    w.world.polymarket().setTrades({trade("0xA", "BUY", 10, 0.5, since + 2), trade("0xA", "BUY", 10, 0.5, since + 1)});
    AppState& state = w.make();
    TrackedWallet wallet = followed("0xA", "Whale A", true);
    wallet.paperCopyStake = 600;  // the second copy finds 400 dollars left
    state.setWallets({wallet});

    QCoro::waitFor(state.pollTrackedWallets());

    EXPECT_EQ(state.ledger().positions.size(), 1u);
    // The refused buy moves the last-seen time as well, so it is not tried again on a later poll.
    EXPECT_EQ(state.wallets()[0].lastSeenTimestamp, since + 2) << "both trades are handled all the same";
}

TEST(WalletPoll, AFailedReadSkipsTheWalletUntilTheNextPoll) {
    StateWorld w;
    w.world.polymarket().setTrades({trade("0xA", "BUY", 10, 0.5, since + 1), trade("0xB", "BUY", 10, 0.5, since + 1)});
    // Wallets are read in list order, so this one failing reply meets Whale A and leaves Whale B's
    // read alone.
    w.world.polymarket().server().enqueue("/v2/trades", FakeReply::text("gone", 404));
    AppState& state = w.make();
    state.setWallets({followed("0xA", "Whale A"), followed("0xB", "Whale B")});

    QCoro::waitFor(state.pollTrackedWallets());

    // The time stays put after a failed read, which is what lets the next poll still see the
    // missed trade as new.
    EXPECT_EQ(state.wallets()[0].lastSeenTimestamp, since);
    EXPECT_EQ(state.wallets()[1].lastSeenTimestamp, since + 1);
    QCoro::waitFor(state.pollTrackedWallets());
    EXPECT_EQ(state.wallets()[0].lastSeenTimestamp, since + 1);
}

TEST(WalletPoll, TwoPollsStartedTogetherReadAndHandleEachTradeOnce) {
    StateWorld w;
    w.world.polymarket().setTrades({trade("0xA", "BUY", 10, 0.5, since + 1), trade("0xB", "BUY", 10, 0.5, since + 1)});
    const auto reads = w.holdPolymarket("/v2/trades");
    AppState& state = w.make();
    state.setWallets({followed("0xA", "Whale A", true), followed("0xB", "Whale B", true)});

    QCoro::Task<> first = state.pollTrackedWallets();
    // Waits until the first poll has a read under way; without this the second call might start
    // before there is a running poll to collide with.
    ASSERT_TRUE(reads->waitForKept(1));
    // Has to finish while the first poll's read is still held, as the release comes only
    // afterwards.
    QCoro::waitFor(state.pollTrackedWallets());  // returns at once: a poll is running
    reads->release();
    QCoro::waitFor(first);

    EXPECT_EQ(tradeReads(w), 2u) << "one read per wallet";
    EXPECT_EQ(state.ledger().positions.size(), 2u) << "each trade copied once";
    EXPECT_EQ(w.posted.size(), 2u);

    // The poll is over: the next one runs again.
    QCoro::waitFor(state.pollTrackedWallets());
    EXPECT_EQ(tradeReads(w), 4u);
}

TEST(WalletPoll, AWalletRemovedDuringAPollEndsItCleanly) {
    StateWorld w;
    w.world.polymarket().setTrades({trade("0xA", "BUY", 10, 0.5, since + 1), trade("0xB", "BUY", 10, 0.5, since + 1)});
    const auto reads = w.holdPolymarket("/v2/trades");
    AppState& state = w.make();
    state.setWallets({followed("0xA", "Whale A"), followed("0xB", "Whale B")});

    QCoro::Task<> poll = state.pollTrackedWallets();
    ASSERT_TRUE(reads->waitForKept(1));
    // The poll is suspended in Whale A's read, and index 0 now means Whale B. Results applied by
    // the old position would mark Whale B's trade as seen without handling it.
    state.setWallets({followed("0xB", "Whale B")});  // the user unfollows Whale A meanwhile
    reads->release();
    QCoro::waitFor(poll);

    EXPECT_EQ(tradeReads(w), 1u) << "the list is shorter than at the start: the walk ends";
    ASSERT_EQ(state.wallets().size(), 1u);
    // The whole wallet is compared, last-seen time included, so Whale B's trade is still new for
    // the poll below.
    EXPECT_EQ(state.wallets()[0], followed("0xB", "Whale B")) << "the wallet left is not touched";

    // And a poll runs again afterwards.
    QCoro::waitFor(state.pollTrackedWallets());
    EXPECT_EQ(state.wallets()[0].lastSeenTimestamp, since + 1);
}

TEST(WalletPoll, ARestartInTheMiddleOfAPracticeBatchCopiesNoTradeTwice) {
    StateWorld w;
    w.world.polymarket().setTrades({trade("0xA", "BUY", 10, 0.5, since + 3), trade("0xA", "BUY", 10, 0.5, since + 2),
                                    trade("0xA", "BUY", 10, 0.5, since + 1)});
    AppState& state = w.make();
    state.setWallets({followed("0xA", "Whale A", true)});
    // The data folder as an exit would leave it once the first practice copy is saved.
    testing::TempDir left;
    bool taken = false;
    QObject::connect(&state, &AppState::ledgerChanged, [&] {
        // Takes a single snapshot, at the first signal with two positions in the ledger; later
        // signals must not copy over it.
        if (taken || state.ledger().positions.size() != 2) return;
        std::filesystem::copy(w.data.path(), left.path(), std::filesystem::copy_options::recursive);
        taken = true;
    });
    QCoro::waitFor(state.pollTrackedWallets());
    // Without a snapshot the second state would start from an empty folder and prove nothing about
    // a restart.
    ASSERT_TRUE(taken);

    // The second state reads the copied folder but asks the same venue, so it is offered the same
    // three trades again.
    AppState::Options options = w.harness.options(w.world.endpoints(), w.world.http());
    options.dataFolder = left.path();
    AppState again(std::move(options));
    QCoro::waitFor(again.pollTrackedWallets());
    // A position opens at its trade's own time, so the time identifies the trade, and a multiset
    // keeps duplicates countable.
    std::multiset<double> opened;
    for (const PaperPosition& position : again.ledger().positions) opened.insert(secondsSinceEpoch(position.openedAt));
    // At most once, not exactly once: a trade caught by the exit may go uncopied, but it must not
    // be bought twice.
    for (double at : {since + 1, since + 2, since + 3}) EXPECT_LE(opened.count(at), 1u) << at - since;
}

TEST(WalletPoll, ATradeWhoseHandlingCannotBeSavedIsNotCopied) {
    StateWorld w;
    w.world.polymarket().setTrades({trade("0xA", "BUY", 10, 0.5, since + 1)});
    AppState& state = w.make();
    // A folder where the wallets' file should be: their document can no longer be written.
    std::filesystem::create_directories(w.data.path() / "tracked-wallets.json" / "in-the-way");
    // Setting the wallets already tries to save them, so the error checked next proves that the
    // file is blocked before the poll starts. The wallet is still followed in memory.
    state.setWallets({followed("0xA", "Whale A", true)});
    ASSERT_TRUE(state.lastError().has_value());

    QCoro::waitFor(state.pollTrackedWallets());

    EXPECT_TRUE(state.ledger().positions.empty()) << "a restart would find and copy it again";
}

}  // namespace
}  // namespace ondrika
