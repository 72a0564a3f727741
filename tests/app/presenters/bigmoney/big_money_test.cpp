/*
 * Checks the large-trades screen's presenter in two ways: its static text and choice functions are
 * called directly with made-up values, and whole loads run against a fake Polymarket server at a
 * fixed time. A load test first gives the server its trades, leaderboard or markets and the state
 * its followed wallets, then calls load() and reads the rows, tiles and messages. Tests of
 * unfinished or overlapping loads hold replies back, wait until the requests have arrived and look
 * at the screen in between. Texts are compared to the letter, so a change of wording or rounding
 * shows up here.
 */
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QtCore/QVariantMap>

#include "app/state/app_state.h"
#include "app/presenters/bigmoney/big_money.h"
#include "app/state/scoring_world.h"
#include "core/util/date_text.h"
#include "core/util/text.h"
#include "support/fake_polymarket.h"

namespace ondrika {
namespace {

using testing::FakeReply;
using testing::StateWorld;
using testing::at;

// The short forms 0x5668…5839 and 0x1f0e…2d3c are written out in several expectations, so other
// digits here need other texts there.
const std::string whaleA = "0x56687bf447db6ffa42ffe2204a05edaa20f55839";
const std::string whaleB = "0x1f0e2d3c4b5a69788796a5b4c3d2e1f00f1e2d3c";

// Seconds since 1970 `ago` seconds before the world's now.
double bigMoneyAgo(double ago) { return secondsSinceEpoch(StateWorld::today) - ago; }

// A large trade of its own token (so no two merge into one fill), $20,000 by default.
Json largeTrade(const std::string& wallet, int n, double size = 40000, double price = 0.5,
                const std::string& side = "BUY") {
    // A higher n is an older trade: n = 1 is one minute before now, n = 3 three minutes. Calls
    // with rising n therefore list a feed newest first. The default 40000 × 0.5 gives the $20,000,
    // above the $10K minimum.
    return testing::fakeTrade(wallet, side, "tok-" + std::to_string(n), size, price, bigMoneyAgo(60.0 * n));
}

// Odd n belong to whaleA and even n to whaleB, so 3 gives whaleA, whaleB, whaleA at one, two and
// three minutes ago.
std::vector<Json> largeTrades(int count) {
    std::vector<Json> trades;
    for (int n = 1; n <= count; ++n) trades.push_back(largeTrade(n % 2 ? whaleA : whaleB, n));
    return trades;
}

// The screen leaves out a row whose pnl is above its volume. Some tests do that on purpose; an
// ordinary row needs a volume at least as large as its pnl.
Json leaderRow(int rank, const std::string& wallet, const std::string& name, double pnl, double volume) {
    return {{"rank", rank}, {"user_id", wallet}, {"user_name", name},
            {"pnl", pnl},                   {"volume", volume}};
}

// A different well-formed address for each n, padded with the hex digit a: 7 gives 0x, 39 a's and
// 7, while 99 gives 38 a's and 99. A negative n would put a minus sign among the digits.
std::string wallet40(int n) {
    std::string digits = std::to_string(n);
    return "0x" + std::string(40 - digits.size(), 'a') + digits;
}

// The last-seen time is the world's now, so trades made before it are old news when a load polls
// the followed wallets. A test that wants a notification has to move it back.
TrackedWallet followedWallet(const std::string& address, const std::string& label) {
    TrackedWallet wallet;
    wallet.address = address;
    wallet.label = label;
    wallet.paperCopyStake = 25;
    wallet.lastSeenTimestamp = secondsSinceEpoch(StateWorld::today);
    return wallet;
}

// A key missing from the row also reads as an empty string, so a comparison with "" cannot tell an
// absent field from an empty one.
QString field(const QVariant& row, const char* name) { return row.toMap().value(name).toString(); }

QStringList tileLabels(const BigMoney& screen) {
    QStringList labels;
    for (const auto& tile : screen.tiles()) labels.append(field(tile, "label"));
    return labels;
}

// Members are destroyed in reverse order, so the screen goes before the world behind the state it
// points to; keep w first. The screen is held by pointer so that a test can destroy it early, in
// the middle of a load.
struct Loaded {
    StateWorld w;
    AppState* state = nullptr;
    std::unique_ptr<BigMoney> screen = std::make_unique<BigMoney>();

    Loaded() {
        state = &w.make();
        screen->setState(state);
    }
    // The ASSERT returns from this helper only: a load that does not finish is recorded as a
    // failure, but the calling test runs on to its next line.
    void load() { ASSERT_TRUE(testing::finishes(screen->load())); }
};

// ---- Texts, as tables

TEST(BigMoney, TheFollowFieldTakesOnlyZeroXAndFortyHexDigits) {
    // The digits without their prefix, so that each case can add or drop one character. The cases
    // with a space or a wrong digit use substr(1) to keep the length at 2 + 39 + 1 = 42; only the
    // character itself can then be the reason for refusal.
    const std::string forty = "56687bf447db6ffa42ffe2204a05edaa20f55839";
    struct Case {
        const char* name;
        std::string text;
        bool accepted;
    };
    const Case cases[] = {
        {"lower-case hex", "0x" + forty, true},
        {"mixed-case hex digits", "0x56687BF447db6ffa42ffe2204a05edaa20f55839", true},
        {"capital X", "0X" + forty, false},
        {"41 characters", "0x" + forty.substr(1), false},
        {"43 characters", "0x" + forty + "0", false},
        {"leading space", " 0x" + forty.substr(1), false},
        {"trailing space", "0x" + forty.substr(1) + " ", false},
        {"a non-hex digit", "0x" + forty.substr(1) + "g", false},
        {"42 characters, no 0x", "00" + forty, false},
        {"empty", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BigMoney::acceptsAddress(c.text), c.accepted);
    }
}

// The text says won or lost only when the outcome is flagged resolved, while settled() also
// accepts an open price at either end: 0.995 and 0.01 count, 0.624 and 0.011 do not. Since the
// text rounds to whole cents, 0.01 and 0.011 both read "now 1¢" although only the first is
// settled, so the text must not be used to decide.
TEST(BigMoney, WhereAnOutcomeStandsNowAndWhetherItCountsAsSettled) {
    PublicTrade trade;
    trade.tokenID = "tok";
    trade.outcome = "Yes";
    struct Case {
        const char* name;
        std::optional<WhaleTracker::OutcomeNow> now;
        std::optional<std::string> text;
        bool settled;
    };
    const Case cases[] = {
        {"resolved at 1", WhaleTracker::OutcomeNow{1, true}, "Yes won", true},
        {"resolved at 0", WhaleTracker::OutcomeNow{0, true}, "Yes lost", true},
        {"open at 0.624", WhaleTracker::OutcomeNow{0.624, false}, "now 62\u00a2", false},
        {"open at 0.995: settled whatever the flag", WhaleTracker::OutcomeNow{0.995, false}, "now 100\u00a2", true},
        {"open at 0.01", WhaleTracker::OutcomeNow{0.01, false}, "now 1\u00a2", true},
        {"open at 0.011", WhaleTracker::OutcomeNow{0.011, false}, "now 1\u00a2", false},
        {"no price", std::nullopt, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Another token's price is there in each case, so the "no price" case also fails if the
        // lookup takes a price that is not the trade's own.
        BigMoney::OutcomesNow outcomes{{"other", {0.5, false}}};
        if (c.now) outcomes["tok"] = *c.now;
        EXPECT_EQ(BigMoney::nowText(trade, outcomes), c.text);
        EXPECT_EQ(BigMoney::settled(trade, outcomes), c.settled);
    }
}

TEST(BigMoney, TheBiggestTradeIsOverTheWholeFeedAndTheNewerOfEqualOnes) {
    // Forty trades, so that indexes 35 and 36 lie past the 30 visible rows. Both become 101 × 0.5
    // = $50.50 against $50 for the others, and the lower index wins because the feed runs newest
    // first.
    std::vector<PublicTrade> feed(40);
    for (auto& trade : feed) {
        trade.size = 100;
        trade.price = 0.5;
    }
    // The result is a position in the feed, not a trade, and an empty feed has none to give.
    EXPECT_EQ(BigMoney::biggestTrade({}), std::nullopt);
    EXPECT_EQ(BigMoney::biggestTrade(feed), 0u) << "all equal: the first, newest";
    feed[35].size = 101;
    feed[36].size = 101;
    EXPECT_EQ(BigMoney::biggestTrade(feed), 35u) << "beyond the 30 rows shown";
}

TEST(BigMoney, TheWindowStartIsATimeTodayAndAWeekdayBefore) {
    const TimePoint now = at("2026-12-15T18:00:00Z");  // a Tuesday
    // The locale is fixed so that the weekday reads "Mon" whatever the machine's own language.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    WhaleTracker::FeedWindow window;
    // There are two ways to have no start: no window at all, and a window that does not know when
    // it began. Neither may produce a bare "since".
    EXPECT_EQ(BigMoney::sinceText(std::nullopt, now, english), std::nullopt);
    EXPECT_EQ(BigMoney::sinceText(window, now, english), std::nullopt) << "no start time";

    window.since = at("2026-12-15T09:30:00Z");
    const auto today = BigMoney::sinceText(window, now, english);
    ASSERT_TRUE(today);
    // The expected time comes from the same formatter, so the test does not depend on its exact
    // style; the search for 9:30 then proves that the right time is in it.
    EXPECT_EQ(*today, "since " + DateText::shortTime(*window.since));
    EXPECT_NE(today->find("9:30"), std::string::npos);

    // Only 20 hours and 45 minutes before now, so a rule based on less than 24 hours would leave
    // the weekday out. The calendar day decides.
    window.since = at("2026-12-14T21:15:00Z");
    EXPECT_EQ(BigMoney::sinceText(window, now, english), "since Mon " + DateText::shortTime(*window.since));
}

TEST(BigMoney, LeaderRowsNameTheAddressOnlyWhenTheNameIsNotIt) {
    LeaderboardEntry named{1, whaleA, "heron", 120'000, 2'100'000};
    const BigMoney::LeaderRow row = BigMoney::leaderRow(named);
    EXPECT_EQ(row.name, "heron");
    EXPECT_EQ(row.detail, "0x5668\u20265839 \u00b7 $2.1M traded");
    EXPECT_EQ(row.profit, "+$120K");

    LeaderboardEntry unnamed{2, whaleB, "", 900, 5000};
    // leaders() puts the short address in place of the blank name, and leaderRow() then leaves the
    // address out of the detail because the name already shows it. Here the entry goes through
    // both, in that order.
    const auto shown = BigMoney::leaders({unnamed});
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].name, "0x1f0e\u20262d3c") << "a blank name shows the short address";
    EXPECT_EQ(BigMoney::leaderRow(shown[0]).detail, "$5K traded") << "starts with the traded amount";

    // The amount is rounded to whole thousands, 3400 to $3K, and the sign stands before the dollar
    // sign.
    LeaderboardEntry losing{3, whaleB, "otter", -3400, 9000};
    EXPECT_EQ(BigMoney::leaderRow(losing).profit, "\u2212$3K") << "a true minus, never \"+$-3K\"";
}

// ---- Loads on the fake world

TEST(BigMoney, AFailedFeedSaysSoAndKeepsOnlyTheWalletsTile) {
    // The first load succeeds, so that the failing second one has trades and a window to drop.
    Loaded l;
    l.w.world.polymarket().setTrades(largeTrades(3));
    l.w.world.polymarket().setLeaderboard({leaderRow(1, whaleA, "heron", 1000, 50000)});
    l.load();
    ASSERT_EQ(l.screen->feed().size(), 3u);

    // Gives the one tile that does not depend on the feed something to count; without a followed
    // wallet there would be no tile left to check.
    l.state->setWallets({followedWallet(whaleB, "Otter")});
    l.w.world.polymarket().server().setReply("/v2/trades", FakeReply::text("down", 503));
    l.load();

    EXPECT_FALSE(l.screen->window()) << "earlier results are dropped";
    EXPECT_EQ(l.screen->tradeCount(), 0);
    EXPECT_EQ(l.screen->feedMessage(), "Couldn't reach Polymarket's trade feed. Try Refresh.");
    EXPECT_EQ(tileLabels(*l.screen), QStringList{"Wallets you follow"});
    EXPECT_EQ(l.screen->leaderRows().size(), 1) << "the leaderboard still loads";
}

// The fake server has no trades here, and an empty reply still makes a window, unlike a failed
// one: the message speaks of no trades and the count tile shows 0. Nobody is followed either, so
// the wallets tile is absent as well.
TEST(BigMoney, AnEmptyWindowReadsLatelyAndHasNoBiggestTradeTile) {
    Loaded l;
    l.load();

    ASSERT_TRUE(l.screen->window());
    EXPECT_EQ(l.screen->feedMessage(), "No trades over $10K lately, apart from settlement trades.");
    ASSERT_EQ(l.screen->tiles().size(), 1);
    EXPECT_EQ(field(l.screen->tiles()[0], "label"), "Large trades");
    EXPECT_EQ(field(l.screen->tiles()[0], "value"), "0");
    EXPECT_EQ(field(l.screen->tiles()[0], "caption"), "Over $10K");
    EXPECT_TRUE(l.screen->leaderRows().isEmpty());
}

TEST(BigMoney, AFeedOfThousandsIsCountedWithGroupedDigits) {
    EXPECT_EQ(BigMoney::footer(1500), "Showing the latest 30 of 1,500.");
    WhaleTracker::FeedWindow window;
    // Calling the static functions directly avoids sending thousands of trades through the server.
    // The 1200 trades are the first tile's number and the 1001 followed wallets the last one's.
    window.trades.resize(1200);
    const auto tiles = BigMoney::tiles(window, 2000, std::nullopt, 1001);
    ASSERT_FALSE(tiles.empty());
    EXPECT_EQ(tiles.front().value, "1,200");
    EXPECT_EQ(tiles.back().value, "1,001");
}

TEST(BigMoney, ThirtyTradesShowNoFooterAndThirtyOneShowThirtyWithIt) {
    for (const int count : {30, 31}) {
        SCOPED_TRACE(count);
        Loaded l;
        l.w.world.polymarket().setTrades(largeTrades(count));
        l.load();

        EXPECT_EQ(l.screen->feed().size(), std::size_t(count));
        EXPECT_EQ(l.screen->tradeCount(), 30);
        EXPECT_EQ(l.screen->tradeRows().size(), 30);
        EXPECT_EQ(l.screen->footer(), count == 30 ? QString() : QStringLiteral("Showing the latest 30 of 31."));
        // The tile counts the whole feed, so with 31 trades it says 31 while the rows stop at 30.
        EXPECT_EQ(field(l.screen->tiles()[0], "value"), QString::number(count));
        EXPECT_TRUE(l.screen->feedMessage().isEmpty());

        // Prices are asked for the 30 rows shown only.
        std::size_t asked = 0;
        // One request can carry several token ids, so ids are added up rather than requests. Only
        // the lookups for open markets count; a further lookup of the same tokens among closed
        // markets would otherwise be added to the sum.
        for (const auto& request : l.w.world.polymarket().server().requests("/markets")) {
            if (request.queryValue("closed") == "false") asked += request.queryValues("clob_token_ids").size();
        }
        EXPECT_EQ(asked, 30u);
    }
}

TEST(BigMoney, ALoadInProgressKeepsTheOldRowsWithoutGhostsOrMessage) {
    Loaded l;
    l.w.world.polymarket().setTrades(largeTrades(2));
    EXPECT_FALSE(l.screen->showGhosts());
    l.load();
    ASSERT_EQ(l.screen->tradeRows().size(), 2);
    EXPECT_FALSE(l.screen->loading());

    // Held only after the first load is done, so just the second one waits. waitForKept() makes
    // sure its request has reached the server before the screen is examined; without it the checks
    // could run too early and prove nothing.
    auto held = l.w.holdPolymarket("/v2/trades");
    auto second = l.screen->load();
    ASSERT_TRUE(held->waitForKept(1));
    EXPECT_TRUE(l.screen->loading());
    EXPECT_EQ(l.screen->tradeRows().size(), 2);
    EXPECT_FALSE(l.screen->showGhosts());
    EXPECT_TRUE(l.screen->feedMessage().isEmpty());
    held->release();
    ASSERT_TRUE(testing::finishes(second));
    EXPECT_FALSE(l.screen->loading());
}

TEST(BigMoney, TheFirstLoadShowsGhostsUntilTheFeedArrives) {
    Loaded l;
    auto held = l.w.holdPolymarket("/v2/trades");
    auto first = l.screen->load();
    ASSERT_TRUE(held->waitForKept(1));
    // Until the first reply the screen cannot know whether there are trades, so it shows
    // placeholders and not the message about an empty window.
    EXPECT_TRUE(l.screen->showGhosts());
    EXPECT_TRUE(l.screen->feedMessage().isEmpty());
    held->release();
    ASSERT_TRUE(testing::finishes(first));
    EXPECT_FALSE(l.screen->showGhosts());
}

TEST(BigMoney, AFailedLeaderboardLeavesItsPanelEmptyWhileTheFeedLoads) {
    Loaded l;
    l.w.world.polymarket().setTrades(largeTrades(4));
    // The two requests fail separately: an error here must not take the trades down with it, just
    // as a failed feed leaves the leaderboard standing.
    l.w.world.polymarket().server().setReply("/v2/leaderboard", FakeReply::text("down", 503));
    l.load();
    EXPECT_TRUE(l.screen->leaderRows().isEmpty());
    EXPECT_EQ(l.screen->tradeRows().size(), 4);
}

TEST(BigMoney, TwentyFivePlausibleLeadersShowTheFirstTen) {
    Loaded l;
    std::vector<Json> rows;
    // The server gets 26 rows but is asked for 25, so ranks 1 to 25 come back. Rank 1 claims
    // $5,000 profit on $1,000 of volume and is dropped, which leaves 24, of which ten are shown.
    rows.push_back(leaderRow(1, wallet40(99), "too good", 5000, 1000));  // profit above volume: left out
    for (int rank = 2; rank <= 26; ++rank) rows.push_back(leaderRow(rank, wallet40(rank), "", 1000, 90000));
    l.w.world.polymarket().setLeaderboard(rows);
    l.load();

    const auto asked = l.w.world.polymarket().server().requests("/v2/leaderboard");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].queryValue("time_period"), "week");
    EXPECT_EQ(asked[0].queryValue("limit"), "25");
    EXPECT_EQ(l.screen->leaderList().size(), 24u) << "25 asked, the implausible one dropped";
    ASSERT_EQ(l.screen->leaderRows().size(), 10);
    EXPECT_EQ(field(l.screen->leaderRows()[0], "rank"), "1") << "numbered as shown";
    // The venue's second is now the first row, numbered 1 and not 2.
    EXPECT_EQ(field(l.screen->leaderRows()[0], "name"), QString::fromStdString(walletLabel(wallet40(2))));
    EXPECT_EQ(field(l.screen->leaderRows()[0], "detail"), "$90K traded");
}

TEST(BigMoney, LeadersAreNumberedWithoutGapsAndAFollowedOneSaysFollowing) {
    Loaded l;
    std::vector<Json> rows;
    for (int rank = 1; rank <= 8; ++rank) {
        // The venue's sixth is implausible (profit above volume) and left out.
        rows.push_back(leaderRow(rank, wallet40(rank), "", rank == 6 ? 5000 : 1000, rank == 6 ? 1000 : 90000));
    }
    l.w.world.polymarket().setLeaderboard(rows);
    l.state->setWallets({followedWallet(wallet40(7), "seventh")});
    l.load();

    const QVariantList shown = l.screen->leaderRows();
    ASSERT_EQ(shown.size(), 7);
    for (int i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(field(shown[i], "rank"), QString::number(i + 1));
        // Found by address, since the seventh wallet stands in the sixth row once the venue's
        // sixth is gone. The comparison also requires that the other rows do not say they are
        // followed.
        const bool seventh = field(shown[i], "wallet") == QString::fromStdString(wallet40(7));
        EXPECT_EQ(shown[i].toMap().value("following").toBool(), seventh);
    }

    l.screen->follow(QString::fromStdString(wallet40(1)), QStringLiteral("first"));
    // There is no second load here: the leaderboard rows must be rebuilt when the wallet list
    // changes.
    EXPECT_TRUE(l.screen->leaderRows()[0].toMap().value("following").toBool()) << "follows the wallet list";
}

TEST(BigMoney, TypedAddressesAreFollowedOnlyWhenTheyAreAddressesAndOnlyOnce) {
    Loaded l;
    const QString typed = QString::fromStdString(whaleA);
    for (const QString& refused : {QStringLiteral("0X") + typed.mid(2), typed.left(41), typed + "0", " " + typed.left(41),
                                   typed.left(41) + "z"}) {
        l.screen->setNewAddress(refused);
        EXPECT_FALSE(l.screen->canFollow()) << refused.toStdString();
        // Called although canFollow() is false, because followTyped() has to refuse by itself and
        // not count on the view having disabled its button.
        l.screen->followTyped();
    }
    EXPECT_TRUE(l.state->wallets().empty());

    l.screen->setNewAddress(typed);
    ASSERT_TRUE(l.screen->canFollow());
    l.screen->followTyped();
    ASSERT_EQ(l.state->wallets().size(), 1u);
    const TrackedWallet& added = l.state->wallets()[0];
    EXPECT_EQ(added.address, whaleA);
    EXPECT_EQ(added.label, "0x5668\u20265839");
    // Following alone does not start practice copying: the stake is filled in but the switch is
    // off. The last-seen time is now, so what the wallet traded earlier is not reported as news.
    EXPECT_FALSE(added.paperCopyEnabled);
    EXPECT_EQ(added.paperCopyStake, 25);
    EXPECT_EQ(added.lastSeenTimestamp, secondsSinceEpoch(StateWorld::today));
    EXPECT_TRUE(l.screen->newAddress().isEmpty());

    // The same wallet in capitals adds nothing, and the field still empties.
    l.screen->setNewAddress(QStringLiteral("0x") + typed.mid(2).toUpper());
    // Wallets are matched without regard to case. The prefix stays in lower case on purpose: with
    // a capital X the field would refuse the text, and the check for duplicates would not be
    // reached.
    l.screen->followTyped();
    EXPECT_EQ(l.state->wallets().size(), 1u);
    EXPECT_TRUE(l.screen->newAddress().isEmpty());
    EXPECT_EQ(l.screen->walletRows().size(), 1);
    EXPECT_EQ(l.screen->followedCount(), 1);
}

TEST(BigMoney, RowsShowWonLostAndNowAndFollowedWalletsShowFollowing) {
    Loaded l;
    auto& venue = l.w.world.polymarket();
    // The final true marks a market as closed, so tok-1 and tok-2 read won and lost. The other two
    // are open, at 0.624 and at 0.995, which counts as settled. tok-5 has no market, so whaleA's
    // row has no known price.
    venue.setMarkets({testing::fakeMarket("m-won", "Won?", {"Yes", "No"}, {"1", "0"}, {"tok-1", "tok-1n"}, true),
                      testing::fakeMarket("m-lost", "Lost?", {"Yes", "No"}, {"0", "1"}, {"tok-2", "tok-2n"}, true),
                      testing::fakeMarket("m-open", "Open?", {"Yes", "No"}, {"0.624", "0.376"}, {"tok-3", "tok-3n"}),
                      testing::fakeMarket("m-near", "Near?", {"Yes", "No"}, {"0.995", "0.005"}, {"tok-4", "tok-4n"})});
    venue.setTrades({largeTrade(whaleB, 1), largeTrade(whaleB, 2), largeTrade(whaleB, 3),
                     largeTrade(whaleB, 4, 40000, 0.5, "SELL"), largeTrade(whaleA, 5)});
    l.state->setWallets({followedWallet("0x56687BF447DB6FFA42FFE2204A05EDAA20F55839", "Heron")});
    l.load();

    const QVariantList& rows = l.screen->tradeRows();
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(field(rows[0], "subtitle"), "Bought Yes at 50\u00a2 \u00b7 Yes won \u00b7 0x1f0e\u20262d3c \u00b7 1 minute ago");
    // Takes the second part of the subtitle, the one that says where the outcome stands; the parts
    // are joined by middle dots.
    EXPECT_EQ(field(rows[1], "subtitle").section(" \u00b7 ", 1, 1), "Yes lost");
    EXPECT_EQ(field(rows[2], "subtitle").section(" \u00b7 ", 1, 1), "now 62\u00a2");
    EXPECT_TRUE(field(rows[3], "subtitle").startsWith("Sold Yes at 50\u00a2 \u00b7 now 100\u00a2"));
    EXPECT_EQ(field(rows[0], "value"), "$20K");
    // Settled outcomes of other wallets offer nothing; an open one offers Follow.
    for (int i : {0, 1, 3}) {
        EXPECT_EQ(field(rows[i], "chip"), "") << i;
        EXPECT_FALSE(rows[i].toMap().value("followable").toBool()) << i;
    }
    EXPECT_EQ(field(rows[2], "chip"), "Follow");
    EXPECT_EQ(field(rows[2], "chipTint"), "accent");
    EXPECT_TRUE(rows[2].toMap().value("followable").toBool());
    // The followed wallet (stored in capitals) shows Following and cannot be followed again.
    EXPECT_EQ(field(rows[4], "chip"), "Following");
    EXPECT_EQ(field(rows[4], "chipTint"), "faint");
    EXPECT_FALSE(rows[4].toMap().value("followable").toBool());

    // Following from a row turns its chip at once.
    l.screen->follow(field(rows[2], "wallet"), field(rows[2], "label"));
    EXPECT_EQ(field(l.screen->tradeRows()[2], "chip"), "Following");
    // A new wallet goes to the end of the list, so back() is the one just followed. Its label is
    // the short address handed over by the row.
    EXPECT_EQ(l.state->wallets().back().label, "0x1f0e\u20262d3c");
}

// The two switches live in different places: copying is an address in the copy rules, practice a
// flag on the followed wallet itself. Unfollowing removes the wallet and its flag but leaves the
// rules alone, which is why only copying is on again afterwards.
TEST(BigMoney, UnfollowingKeepsTheAddressOnTheCopyListSoFollowingAgainShowsCopyOn) {
    Loaded l;
    l.screen->follow(QString::fromStdString(whaleA), QStringLiteral("Heron"));
    l.screen->setCopy(QString::fromStdString(whaleA), true);
    l.screen->setPaper(QString::fromStdString(whaleA), true);
    ASSERT_TRUE(l.state->copyRules().wallets.contains(whaleA));
    EXPECT_TRUE(l.state->wallets()[0].paperCopyEnabled);
    EXPECT_TRUE(l.screen->walletRows()[0].toMap().value("copy").toBool());
    EXPECT_TRUE(l.screen->walletRows()[0].toMap().value("paper").toBool());

    // The address is in capitals to show that unfollowing ignores case too.
    l.screen->unfollow(QString::fromStdString(Text::uppercase(whaleA)));
    EXPECT_TRUE(l.state->wallets().empty());
    EXPECT_TRUE(l.screen->walletRows().isEmpty());
    EXPECT_TRUE(l.state->copyRules().wallets.contains(whaleA));

    l.screen->follow(QString::fromStdString(whaleA), QStringLiteral("Heron"));
    ASSERT_EQ(l.screen->walletRows().size(), 1);
    EXPECT_TRUE(l.screen->walletRows()[0].toMap().value("copy").toBool());
    EXPECT_FALSE(l.screen->walletRows()[0].toMap().value("paper").toBool()) << "a new follow starts without practice";

    // The switches were saved with their documents.
    AppState reread(l.w.harness.options(l.w.world.endpoints(), l.w.world.http()));
    // A second state built on the same harness can only know these values from what the first one
    // saved, so a change that stayed in memory would fail here.
    EXPECT_EQ(reread.wallets(), l.state->wallets());
    EXPECT_EQ(reread.copyRules(), l.state->copyRules());
}

TEST(BigMoney, AnOlderLoadThatEndsLastIsDropped) {
    Loaded l;
    // The trades are worth $20K and $40K: a $10K minimum lets both through and $30K only whaleB's.
    // The number of rows therefore tells which load's result was kept.
    l.w.world.polymarket().setTrades({largeTrade(whaleA, 1, 40000, 0.5), largeTrade(whaleB, 2, 80000, 0.5)});
    // The first load's feed (at the $10K minimum) waits; the second (at $30K) answers at once.
    auto held = l.w.world.hold(testing::FakeWorld::Service::polymarket, [](const testing::RecordedRequest& request) {
        return request.path == "/v2/trades" && request.queryValue("filterAmount") == "10000";
    });
    auto older = l.screen->load();
    ASSERT_TRUE(held->waitForKept(1));
    // The new minimum gives the second request another filterAmount, so it passes the hold, which
    // catches only 10000.
    AppSettings settings = l.state->settings();
    settings.whaleMinNotional = 30000;
    l.state->setSettings(settings);
    ASSERT_TRUE(testing::finishes(l.screen->load()));
    ASSERT_EQ(l.screen->feed().size(), 1u);
    EXPECT_FALSE(l.screen->loading()) << "the newest load has ended";

    held->release();
    // The older load must still finish normally; only its result is thrown away. Waiting for it
    // matters, since the checks that follow would otherwise pass before it had a chance to
    // overwrite anything.
    ASSERT_TRUE(testing::finishes(older));
    EXPECT_EQ(l.screen->feed().size(), 1u) << "the older load's two trades never land";
    EXPECT_EQ(l.screen->feed()[0].wallet, whaleB);
    EXPECT_FALSE(l.screen->loading());
}

TEST(BigMoney, LeavingTheScreenCancelsItsRequests) {
    Loaded l;
    auto held = l.w.world.hold(testing::FakeWorld::Service::polymarket);
    auto load = l.screen->load();
    ASSERT_TRUE(held->waitForKept(2)) << "feed and leaderboard at once";
    // The test keeps the load's own handle, so it can still wait for the end after the screen is
    // gone.
    l.screen.reset();
    // Still held: the load can only end because its requests were given up.
    EXPECT_TRUE(testing::finishes(load));
    EXPECT_FALSE(held->released());
}

TEST(BigMoney, ALoadEndsByPollingTheFollowedWallets) {
    Loaded l;
    TrackedWallet wallet = followedWallet(whaleA, "Heron");
    // An hour back, so the trade of one minute ago is newer than the last one seen and brings
    // exactly one notification. With the helper's default of now it would pass as already seen.
    wallet.lastSeenTimestamp = bigMoneyAgo(3600);
    l.state->setWallets({wallet});
    l.w.world.polymarket().setTrades({largeTrade(whaleA, 1)});
    l.load();
    ASSERT_EQ(l.w.posted.size(), 1u);
    EXPECT_EQ(l.w.posted[0].title, "Heron traded");
}

}  // namespace
}  // namespace ondrika
