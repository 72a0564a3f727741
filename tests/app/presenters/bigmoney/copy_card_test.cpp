/*
 * Checks the copy-trading card: its mode and texts, its log rows and its start and stop controls.
 * The first tests call static functions with rules, a log and a fixed time; the later ones build a
 * real AppState on a test harness, use the controls and read back the stored rules. One rule runs
 * through them: real orders need both the live setting and a connected account, and otherwise
 * copying is practice. A live start also has to be confirmed before the rules change.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QtCore/QVariantMap>

#include "app/state/app_state.h"
#include "app/presenters/bigmoney/copy_card.h"
#include "app/support/state_harness.h"
#include "support/time_at.h"

namespace ondrika {
namespace {

// Mid-afternoon in UTC, so four hours back is still the same day (11:00) and twenty hours back is
// the day before (19:00).
const TimePoint copyCardNow = testing::at("2026-12-15T15:00:00Z");

// ok and result are independent here, so a failed line has to be given both: false and a text that
// fits.
CopyLogEntry logLine(const std::string& id, TimePoint date, double usd, bool live, bool ok,
                     const std::string& result = "Filled") {
    CopyLogEntry entry;
    entry.id = id;
    entry.date = date;
    entry.walletLabel = "Heron";
    entry.market = "Will it rain?";
    entry.outcome = "Yes";
    entry.usd = usd;
    entry.live = live;
    entry.result = result;
    entry.ok = ok;
    return entry;
}

// The limits are left at the defaults of CopyRules, which the expected texts show as $10 per trade
// and $50 per day. A change of those defaults breaks the texts.
CopyRules rulesWith(bool enabled, bool liveOrders, std::set<std::string> wallets = {"0xa", "0xb"}) {
    CopyRules rules;
    rules.enabled = enabled;
    rules.liveOrders = liveOrders;
    rules.wallets = std::move(wallets);
    return rules;
}

// Mode and start title answer different questions. The mode is "Off" whenever copying is off,
// while the title says what a start would do and so depends only on live orders and the account.
TEST(CopyCard, TheModeFollowsTheSwitchLiveOrdersAndTheAccount) {
    struct Case {
        bool enabled;
        bool liveOrders;
        bool connected;
        const char* text;
        const char* tint;
        const char* start;
    };
    const Case cases[] = {
        {false, false, false, "Off", "faint", "Start (practice)"},
        {false, true, false, "Off", "faint", "Start (practice)"},
        {false, true, true, "Off", "faint", "Start (real orders)"},
        {true, false, true, "Practice: no real orders", "caution", "Start (practice)"},
        {true, true, false, "Practice: no real orders", "caution", "Start (practice)"},
        {true, true, true, "Live: real orders", "negative", "Start (real orders)"},
    };
    for (const auto& c : cases) {
        // The leading :: is needed to reach GoogleTest, because plain testing means
        // ondrika::testing in here.
        SCOPED_TRACE(::testing::Message() << c.enabled << c.liveOrders << c.connected);
        const CopyRules rules = rulesWith(c.enabled, c.liveOrders);
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ(CopyCard::mode(rules, c.connected), (CopyCard::Mode{c.text, c.tint}));
        EXPECT_EQ(CopyCard::startTitle(rules, c.connected), c.start);
    }
}

TEST(CopyCard, TheSummaryCountsTodaysSuccessfulCopiesOfTheKindCopiedNow) {
    const std::vector<CopyLogEntry> log = {
        logLine("1", copyCardNow - std::chrono::hours(1), 10, true, true),
        logLine("2", copyCardNow - std::chrono::hours(2), 10, true, true),
        logLine("3", copyCardNow - std::chrono::hours(3), 7, false, true),
        logLine("4", copyCardNow - std::chrono::hours(4), 99, true, false, "Rejected"),    // failed: never counts
        logLine("5", copyCardNow - std::chrono::hours(20), 40, true, true),                // yesterday
    };
    CopyRules rules = rulesWith(true, true);
    EXPECT_EQ(CopyCard::summary(rules, log, true, 312.5, copyCardNow),
              "2 wallets \u00b7 $10 per trade \u00b7 $20 of $50 used today \u00b7 balance $312.50");
    EXPECT_EQ(CopyCard::summary(rules, log, false, std::nullopt, copyCardNow),
              "2 wallets \u00b7 $10 per trade \u00b7 $7 of $50 used today")
        << "not connected: practice lines count, and no balance part";
    rules.wallets = {"0xa"};
    EXPECT_EQ(CopyCard::summary(rules, {}, false, std::nullopt, copyCardNow),
              "1 wallet \u00b7 $10 per trade \u00b7 $0 of $50 used today");
    // With copying off the introduction replaces the numbers, although a log and a balance are
    // passed in.
    rules.enabled = false;
    EXPECT_EQ(CopyCard::summary(rules, log, true, 312.5, copyCardNow),
              "Copies the buys of wallets you choose, inside limits you set. Starts in practice mode.");
}

TEST(CopyCard, TheLogShowsTheFiveNewestWithTheirMark) {
    std::vector<CopyLogEntry> log;
    // Listed newest first, from 5 to 12 minutes ago, with even entries real and odd ones practice.
    // The five rows shown are therefore entries 0 to 4.
    for (int i = 0; i < 8; ++i) log.push_back(logLine(std::to_string(i), copyCardNow - std::chrono::minutes(5 + i), 10, i % 2 == 0, true));
    log[2].ok = false;
    log[2].result = "No book";
    const auto rows = CopyCard::logRows(log, copyCardNow, "en_US");
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].id, "0");
    EXPECT_EQ(rows[4].id, "4");
    EXPECT_EQ(rows[0].line, "Heron \u2192 Yes \u00b7 Will it rain?");
    EXPECT_EQ(rows[0].detail, "Real \u00b7 Filled \u00b7 5 minutes ago");
    EXPECT_EQ(rows[0].amount, "$10.00");
    EXPECT_EQ((std::pair{rows[0].symbol, rows[0].tint}), (std::pair<std::string, std::string>{"checkmark.circle.fill", "positive"}));
    EXPECT_EQ((std::pair{rows[1].symbol, rows[1].tint}), (std::pair<std::string, std::string>{"circle.dashed", "faint"}));
    // Entry 2 is a real order that failed, and the failure decides its mark.
    EXPECT_EQ((std::pair{rows[2].symbol, rows[2].tint}), (std::pair<std::string, std::string>{"exclamationmark.circle", "negative"}));
    EXPECT_EQ(rows[1].detail.substr(0, 8), "Practice");
    for (const auto unanswered : {CopyLogEntry::Unanswered::sending, CopyLogEntry::Unanswered::lost}) {
        // ok is still true in this entry, so the open question must outrank success; otherwise an
        // order that may never have been filled would get a tick.
        log[0].unanswered = unanswered;  // a real order whose answer is not known: no tick
        const auto row = CopyCard::logRows(log, copyCardNow, "en_US")[0];
        EXPECT_EQ((std::pair{row.symbol, row.tint}),
                  (std::pair<std::string, std::string>{"exclamationmark.triangle.fill", "negative"}));
    }
    EXPECT_EQ(CopyCard::logRows(std::vector<CopyLogEntry>(log.begin(), log.begin() + 3), copyCardNow, "en_US").size(), 3u);
    EXPECT_TRUE(CopyCard::logRows({}, copyCardNow, "en_US").empty());
}

// The card is declared last and so destroyed first, before the state it points to. Keep this
// order.
struct CardState {
    testing::StateHarness harness;
    std::unique_ptr<AppState> state;
    CopyCard card;

    explicit CardState(CopyRules rules, bool connected) {
        // Set before the state is built, so that the state does not start at another time.
        harness.clock.set(copyCardNow);
        state = std::make_unique<AppState>(harness.options());
        state->setCopyRules(std::move(rules));
        state->setTradingConnected(connected);
        card.setState(state.get());
    }
};

TEST(CopyCard, StartingIsEnabledOnlyWithAWalletToCopy) {
    CardState none(rulesWith(false, false, {}), false);
    EXPECT_FALSE(none.card.canStart());
    EXPECT_EQ(none.card.startHelp(), "Turn on Copy for at least one wallet below");
    // Called although canStart() is false: start() must refuse by itself and not rely on a
    // disabled button.
    none.card.start();
    EXPECT_FALSE(none.state->copyRules().enabled);

    CardState some(rulesWith(false, false, {"0xa"}), false);
    EXPECT_TRUE(some.card.canStart());
    EXPECT_TRUE(some.card.startHelp().isEmpty());
}

TEST(CopyCard, StartIsTitledByItsModeAndAsksBeforeGoingLive) {
    struct Case {
        const char* name;
        bool liveOrders;
        bool connected;
        bool asks;
    };
    const Case cases[] = {
        {"practice rules", false, true, false},
        {"live rules without an account practise", true, false, false},
        {"live rules with an account place real orders", true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CardState s(rulesWith(false, c.liveOrders), c.connected);
        EXPECT_EQ(s.card.startTitle(), c.asks ? "Start (real orders)" : "Start (practice)");
        s.card.start();
        EXPECT_EQ(s.card.confirming(), c.asks);
        // A practice start changes the rules at once. A live one leaves enabled false until
        // answer(true).
        EXPECT_EQ(s.state->copyRules().enabled, !c.asks) << "a live start waits for the answer";
        if (!c.asks) {
            EXPECT_EQ(s.card.modeText(), "Practice: no real orders");
            continue;
        }
        EXPECT_EQ(s.card.confirmMessage(),
                  "Ondrika will buy up to $10 per trade and $50 per day from your Polymarket account whenever a "
                  "copied wallet buys. Copied traders can be wrong, and you can lose this money. You can stop at any "
                  "time with \u201cStop copying\u201d.");
        s.card.answer(false);
        EXPECT_FALSE(s.card.confirming());
        EXPECT_FALSE(s.state->copyRules().enabled) << "a refusal leaves copying off";
        EXPECT_EQ(s.card.modeText(), "Off");

        // A refusal must not block a later try, so the same card is started again and this time
        // confirmed.
        s.card.start();
        s.card.answer(true);
        EXPECT_TRUE(s.state->copyRules().enabled);
        EXPECT_EQ(s.card.modeText(), "Live: real orders");
        EXPECT_EQ(s.state->copyRules().liveOrders, true);
        EXPECT_EQ(s.state->copyRules().wallets, (std::set<std::string>{"0xa", "0xb"})) << "nothing else changes";
    }
}

TEST(CopyCard, StopSwitchesOnlyCopyingOff) {
    CardState s(rulesWith(true, true), true);
    bool told = false;
    QObject::connect(&s.card, &CopyCard::changed, [&] { told = true; });
    s.card.stop();
    // The same rules with only enabled turned off. Live orders and wallets have to survive a stop,
    // so that the next start offers the same mode for the same wallets.
    CopyRules expected = rulesWith(false, true);
    EXPECT_EQ(s.state->copyRules(), expected);
    EXPECT_TRUE(told);
    EXPECT_EQ(s.card.summary(),
              "Copies the buys of wallets you choose, inside limits you set. Starts in practice mode.");
}

}  // namespace
}  // namespace ondrika
