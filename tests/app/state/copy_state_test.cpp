// Practice buys of a report, and copying followed wallets' trades in practice and for real, on the
// fake world.
#include <atomic>
#include <cmath>
#include <filesystem>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>

#include "app/state/real_trading.h"
#include "core/trading/copy_trader.h"
#include "core/trading/paper_ledger.h"
#include "support/fake_polymarket.h"
#include "support/locale_pin.h"
#include "support/request_hold.h"
#include "support/thrown.h"
#include "trading_fixture.h"

namespace ondrika::testing {
namespace {

const std::string kWhale = "0x1111111111111111111111111111111111111111";

// The market has two outcomes, Yes at 0.35 with token 11 and No at 0.65 with token 12, and the
// pick is Yes at its listed price. Only the stake and the AI engine vary, as both may be missing
// from a report.
AnalysisReport reportFor(std::optional<double> suggestedStake, std::optional<std::string> aiEngine) {
    AnalysisReport report;
    report.market.venueID = "5150";
    report.market.question = "Will it snow in Lisbon?";
    report.market.outcomes = {{"Yes", 0.35, "11"}, {"No", 0.65, "12"}};
    EdgeEngine::Pick pick;
    pick.outcomeIndex = 0;
    pick.outcomeName = "Yes";
    pick.price = 0.35;
    report.pick = pick;
    report.suggestedStake = suggestedStake;
    report.engineVersion = "2.4";
    report.aiEngine = std::move(aiEngine);
    return report;
}

class PracticeBuy : public TradingState {};

TEST_F(PracticeBuy, BooksTheReportsPickWithItsStakeAndNote) {
    // With neither a suggested nor a given stake, 10 dollars are booked: 10 / 0.35 = 28.5714
    // shares.
    state->paperBuy(reportFor(std::nullopt, std::nullopt));
    ASSERT_EQ(state->ledger().positions.size(), 1u);
    const PaperPosition& first = state->ledger().positions[0];
    EXPECT_DOUBLE_EQ(first.cost(), 10);
    EXPECT_NEAR(first.shares, 28.5714285, 1e-6);
    // The ledger's market id is the venue's id with the venue's name in front, here "polymarket:"
    // and 5150.
    EXPECT_EQ(first.marketID, "polymarket:5150");
    EXPECT_EQ(first.marketTitle, "Will it snow in Lisbon?");
    EXPECT_EQ(first.outcomeName, "Yes");
    EXPECT_EQ(first.tokenID, "11");
    EXPECT_EQ(first.source, PaperPosition::Source::aiPick);
    EXPECT_EQ(first.note, "Engine 2.4") << "made without AI: no \" + \"";
    EXPECT_EQ(PaperLedger::load(state->store()).value->positions.size(), 1u) << "saved";

    struct Case {
        std::optional<double> suggested;
        std::optional<double> given;
        double stake;
    };
    // In turn: a suggestion under one dollar is raised to 1, a normal one is taken as it is, a
    // given stake of 3 wins over the suggested 25, and a given stake that isn't a number becomes 1
    // and doesn't fall back to 25.
    const Case cases[] = {{0.4, std::nullopt, 1}, {25, std::nullopt, 25}, {25, 3, 3}, {25, std::nan(""), 1}};
    for (const Case& c : cases) {
        state->paperBuy(reportFor(c.suggested, "Claude (your key)"), c.given);
        // The ledger appends, so the newest position is the last. The copy log further down is the
        // other way round, with the newest entry first.
        EXPECT_DOUBLE_EQ(state->ledger().positions.back().cost(), c.stake);
    }
    EXPECT_EQ(state->ledger().positions.back().note, "Engine 2.4 + Claude (your key)");
}

TEST_F(PracticeBuy, WithoutAPickTheBetCallsSideIsBookedAtItsEntry) {
    AnalysisReport report = reportFor(std::nullopt, std::nullopt);
    // Without a pick the side comes from the report's bet call, and its price from the bid and the
    // fee instead of the listed 0.65.
    report.pick.reset();
    report.market.bestBid = 0.33;
    report.market.takerFeeRate = 0.02;
    state->paperBuy(report);
    ASSERT_EQ(state->ledger().positions.size(), 1u);
    const PaperPosition& booked = state->ledger().positions[0];
    // The favourite, No, costs 1 - 0.33 = 0.67 at the bid, plus 0.67 x 0.02 x 0.33 of fee.
    EXPECT_EQ(booked.outcomeName, "No");
    EXPECT_EQ(booked.tokenID, std::optional<std::string>("12"));
    EXPECT_NEAR(booked.entryPrice, 0.674422, 1e-12);
    // The fee is part of the entry price, so the stake stays at 10 dollars and buys fewer shares:
    // 10 / 0.674422 is about 14.83.
    EXPECT_DOUBLE_EQ(booked.cost(), 10);
}

TEST_F(PracticeBuy, AnOutcomeOutsideTheMarketBooksNothingAndARefusalStillSaves) {
    // Valid indexes are 0 and 1, so these are the nearest wrong ones on either side. The index is
    // signed, which makes both checks necessary. Neither call throws; the buy is dropped.
    for (std::int64_t index : {-1, 2}) {
        AnalysisReport report = reportFor(std::nullopt, std::nullopt);
        report.pick->outcomeIndex = index;
        state->paperBuy(report);
    }
    EXPECT_TRUE(state->ledger().positions.empty());

    int saves = 0;
    QObject::connect(state.get(), &AppState::ledgerChanged, [&] { ++saves; });
    // The given stake of 5000 is more than the practice cash. The error reaches the caller, yet
    // ledgerChanged has fired once by then, so the save doesn't depend on the buy succeeding.
    const auto refused = thrown<PaperError>([&] { state->paperBuy(reportFor(std::nullopt, std::nullopt), 5000); });
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->kind(), PaperError::Kind::insufficientCash);
    EXPECT_EQ(saves, 1) << "the unchanged ledger is written back";
    EXPECT_TRUE(state->ledger().positions.empty());
}

// The fixture pairs followed trades with copying rules. For real orders a test calls
// connectAndLocate() first and rules(true) afterwards, since connecting puts earlier live rules
// back to practice until they are set again.
class Copy : public TradingState {
protected:
    // Notifications are kept as "title | body" in the order they arrive. Only the fixture's own
    // state is connected; one made by restart() adds nothing to the notes.
    Copy() {
        QObject::connect(state.get(), &AppState::notificationPosted,
                         [this](const QString& title, const QString& body) {
                             notes.push_back(title.toStdString() + " | " + body.toStdString());
                         });
    }

    // Copying kWhale, `perTrade` dollars a trade with two cents of slippage.
    void rules(bool live, double perTrade = 10, double dailyCap = 50) {
        CopyRules rules;
        rules.enabled = true;
        rules.liveOrders = live;
        rules.wallets = {kWhale};
        rules.perTradeUSD = perTrade;
        rules.dailyCapUSD = dailyCap;
        // Each call builds the rules from scratch and sets them through the state, which is also
        // what counts as the user's yes to real orders when `live` is true.
        state->setCopyRules(rules);
    }
    // A fresh buy of kToken's outcome at `price`, worth well over the smallest copied trade.
    PublicTrade trade(double price, TradeSide side = TradeSide::buy) const {
        // At 58 cents the 5000 shares are worth 2,900 dollars. The time is the test clock's now,
        // so the trade doesn't count as old even after pass() has moved the clock.
        PublicTrade t;
        t.wallet = kWhale;
        t.side = side;
        t.tokenID = kToken;
        t.outcome = "Yes";
        t.marketTitle = "Will the bridge open by June?";
        t.size = 5000;
        t.price = price;
        t.timestamp = clock.now();
        return t;
    }
    // A listed market trading kToken at this taker fee rate (none: the market states none).
    void listWithFee(std::optional<double> rate) {
        Market market;
        market.venueID = "77";
        market.question = "Will the bridge open by June?";
        market.outcomes = {{"Yes", 0.58, kToken}, {"No", 0.42, "999"}};
        // No rate and a rate of 0 are different things: 0 leaves the amount whole, while no rate
        // makes the copy reckon with the highest fee.
        market.takerFeeRate = rate;
        state->setMarkets({market});
    }
    // The dollars of the last order the exchange was sent.
    double lastOrderUSD() {
        // The amount is sent as text in millionths of a dollar, so "9920000" gives 9.92. The -1
        // for no order at all can't be mistaken for an amount.
        const auto orders = world.clob().server().requests("/order");
        if (orders.empty()) return -1;
        const Json body = Json::parse(orders.back().body);
        return std::stod(body.at("order").at("makerAmount").get<std::string>()) / 1e6;
    }
    void settle() {
        // Moves the test's clock on by three seconds and then runs the state's trading refreshes
        // to their end, so that tests which sent orders don't stop with such work still open.
        pass(3);
        run(state->settleTradingRefreshes());
    }
    // The `true` picks real copies. Practice entries in the same log are left out of this sum.
    double spentLive() const { return CopyTrader::spentToday(state->copyLog(), true, clock.now()); }
    // A state on `folder` (the test's own by default), with the test's keyring, world and clock:
    // the program started again.
    std::unique_ptr<AppState> restart(const std::filesystem::path& folder) {
        AppState::Options options = harness.options(world.endpoints(), world.http());
        // The folder is what a restart keeps, so passing a copied folder starts the program from
        // the moment of that copy. The keyring, exchange and clock are the same objects the first
        // state uses.
        options.dataFolder = folder;
        options.secrets = keychain;
        return std::make_unique<AppState>(std::move(options));
    }
    // Follows kWhale, copied, with fresh buys of kToken at 58 cents `ago` seconds before now.
    void followWithBuys(const std::vector<double>& ago, bool practice = false) {
        const double now = secondsSinceEpoch(clock.now());
        std::vector<Json> trades;
        for (double seconds : ago) trades.push_back(fakeTrade(kWhale, "BUY", kToken, 5000, 0.58, now - seconds));
        world.polymarket().setTrades(trades);
        TrackedWallet whale;
        whale.address = kWhale;
        whale.label = "Whale";
        whale.paperCopyEnabled = practice;
        whale.paperCopyStake = 10;
        // The last seen time lies ten minutes back, so buys from the last minute count as new to
        // the poll. With a later time they would be taken as seen and never copied.
        whale.lastSeenTimestamp = now - 600;
        state->setWallets({whale});
    }
    // Runs the event loop until the hold has kept `count` requests (ten seconds at most).
    static bool keptWhileRunning(const RequestHold& hold, std::size_t count) {
        // The time limit runs on real time, not on the test's clock. Events have to be processed
        // here because the requests come from work on this same thread; simply blocking would keep
        // them from ever being sent. False means the limit passed first.
        QElapsedTimer elapsed;
        elapsed.start();
        while (hold.kept() < count && elapsed.elapsed() < 10'000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return hold.kept() >= count;
    }

    // The expected texts contain amounts such as $10.00, which must not change with the locale of
    // the machine that runs the tests.
    PinnedLocale pin{"en_US", "UTC"};
    std::vector<std::string> notes;
};

TEST_F(Copy, ASkipLeavesTheLogAndTheNotifierAlone) {
    rules(false);
    // A sell and a buy by a wallet outside the rules are both skipped before the order book is
    // read, so they leave neither an entry nor a request.
    run(state->copy(trade(0.5, TradeSide::sell), "Whale"));
    PublicTrade stranger = trade(0.5);
    stranger.wallet = "0x2222222222222222222222222222222222222222";
    run(state->copy(stranger, "Whale"));
    EXPECT_TRUE(state->copyLog().empty());
    EXPECT_TRUE(notes.empty());
    EXPECT_TRUE(world.clob().server().requests("/book").empty());
}

TEST_F(Copy, LiveRulesWithoutAnAccountCopyInPracticeAsADryRun) {
    rules(true);
    // The limit is the followed wallet's price plus two cents: 0.60 here, which the fake book's
    // best ask meets, and 0.42 for the next trade, which it doesn't.
    run(state->copy(trade(0.58), "Whale"));
    run(state->copy(trade(0.40), "Whale"));
    ASSERT_EQ(state->copyLog().size(), 2u);
    // New entries go to the front of the log, so index 1 is the first copy and index 0 the second.
    const CopyLogEntry& filled = state->copyLog()[1];
    EXPECT_FALSE(filled.live);
    EXPECT_TRUE(filled.ok);
    EXPECT_EQ(filled.result, "practice \u00b7 would fill");
    EXPECT_EQ(filled.walletLabel, "Whale");
    EXPECT_EQ(filled.market, "Will the bridge open by June?");
    EXPECT_DOUBLE_EQ(filled.whalePrice, 0.58);
    EXPECT_DOUBLE_EQ(filled.usd, 10);
    EXPECT_DOUBLE_EQ(filled.maxPrice, 0.6);
    EXPECT_EQ(state->copyLog()[0].result, "practice \u00b7 would not fill (best ask above your limit)");
    EXPECT_EQ(count("/order"), 0u) << "a dry run sends nothing";
    // A dry run still reads the real book, once for each copy; that is how it knows whether the
    // order would fill.
    EXPECT_EQ(world.clob().server().requests("/book").size(), 2u);
    EXPECT_TRUE(notes.empty());
    // A practice copy lives in the copy log alone: it books nothing in the practice ledger and
    // tells the user nothing.
    EXPECT_TRUE(state->ledger().positions.empty());
    EXPECT_EQ(CopyLog::load(state->store()).value->size(), 2u) << "saved";
}

TEST_F(Copy, TheFeeComesOffTheAmountSentButNotOffTheEntry) {
    connectAndLocate();
    rules(true);
    listWithFee(0.02);
    run(state->copy(trade(0.58), "Whale"));
    ASSERT_EQ(count("/order"), 1u);
    // The fee is reckoned at the limit of 60 cents. Each dollar of order costs 0.02 x (1 - 0.60) =
    // 0.008 more, and 10 / 1.008 rounded down to the cent is 9.92.
    EXPECT_DOUBLE_EQ(lastOrderUSD(), 9.92);
    ASSERT_EQ(state->copyLog().size(), 1u);
    const CopyLogEntry& entry = state->copyLog()[0];
    EXPECT_TRUE(entry.live);
    EXPECT_TRUE(entry.ok);
    // The log keeps the full 10 dollars, fee included, so the daily cap counts what the copy may
    // cost and not just the order amount.
    EXPECT_DOUBLE_EQ(entry.usd, 10);
    EXPECT_EQ(entry.result, "matched");
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], "Copied Whale | Bought Yes for $10.00 (max 60\u00a2) \u00b7 Will the bridge open by June?");

    // A listed market that states no rate: the highest counts, floor(10 / 1.04 x 100) / 100.
    listWithFee(std::nullopt);
    run(state->copy(trade(0.58), "Whale"));
    ASSERT_EQ(count("/order"), 2u);
    EXPECT_DOUBLE_EQ(lastOrderUSD(), 9.61);

    // No listed market holds the token: the highest rate counts. A dollar is an order the book takes.
    state->setMarkets({});
    Json book = Json::parse(fixtureText("clob/book.json"));
    book["min_order_size"] = "1";
    world.clob().setBook(kToken, book);
    // At 48 cents the limit is 50, and the highest fee adds 5 cents to each dollar: 1.05 / 1.05 is
    // exactly the one dollar still accepted.
    rules(true, 1.05);
    run(state->copy(trade(0.48), "Whale"));
    ASSERT_EQ(count("/order"), 3u) << state->copyLog()[0].result;
    EXPECT_DOUBLE_EQ(lastOrderUSD(), 1.00);
    // One cent less gives 1.04 / 1.05, which rounds down to 0.99. That is under a dollar, so the
    // copy is logged with its reason and no order goes out.
    rules(true, 1.04);
    run(state->copy(trade(0.48), "Whale"));
    EXPECT_EQ(count("/order"), 3u);
    EXPECT_EQ(state->copyLog()[0].result, "not sent \u00b7 Too small to copy once the fee is counted");
    EXPECT_FALSE(state->copyLog()[0].ok);
    EXPECT_EQ(notes.size(), 3u) << "not sent: no notification";
    settle();
}

TEST_F(Copy, NotSentAndFailedCopiesAreLoggedAndOnlyFailuresNotify) {
    connectAndLocate();
    rules(true);
    // The balance can't be read, which is different from being too low. The check against cash is
    // left out and the order goes ahead.
    world.clob().setBalanceReply(FakeReply::text("upstream", 502));
    run(state->copy(trade(0.58), "Whale"));
    EXPECT_EQ(count("/order"), 1u) << "a failed cash read still sends";
    EXPECT_TRUE(state->copyLog()[0].ok);

    // The balance comes in millionths, so this is 4 dollars against a copy of 10. The copy isn't
    // cut down to the cash there is; it isn't sent at all.
    world.clob().setBalanceReply(FakeReply::json(R"({"balance":"4000000","allowances":{}})"));
    run(state->copy(trade(0.58), "Whale"));
    EXPECT_EQ(state->copyLog()[0].result, "not sent \u00b7 " + *RealTrading::shortOfCash(10, 4));
    // The balance read for the check is also published, so the account's shown cash is up to date
    // after a copy that wasn't sent.
    EXPECT_EQ(state->tradingBalance(), 4);

    world.clob().setBalanceReply(FakeReply::json(R"({"balance":"500000000","allowances":{}})"));
    // The user's limit for one trade holds for copies too. With plenty of cash again, the limit of
    // 5 is the one thing that stops a copy of 10.
    setSettings([](AppSettings& s) { s.maxTradeUSD = 5; });
    run(state->copy(trade(0.58), "Whale"));
    EXPECT_EQ(state->copyLog()[0].result, "not sent \u00b7 " + *RealTrading::overLimit(10, 5));
    setSettings([](AppSettings& s) { s.maxTradeUSD = 100; });

    // A 400 with an error text is a clear no from the exchange. The order did go out, so the copy
    // counts as failed and the user is told, unlike the checks above, which stop it beforehand.
    world.clob().setOrderReply(FakeReply::json(R"({"success":false,"errorMsg":"not enough balance"})", 400));
    run(state->copy(trade(0.58), "Whale"));
    EXPECT_FALSE(state->copyLog()[0].ok);
    EXPECT_EQ(count("/order"), 2u);
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes.back(), "Copy failed | " + state->copyLog()[0].result);

    setSettings([](AppSettings& s) { s.realTrading = false; });
    run(state->copy(trade(0.58), "Whale"));
    EXPECT_EQ(state->copyLog()[0].result, "not sent \u00b7 " + *state->realGate());
    setSettings([](AppSettings& s) { s.realTrading = true; });

    // A key that went missing: no client, told as it is.
    keychain->set(KeychainAccount::polymarketKey, std::nullopt);
    // The settings still describe an account, so the gate lets the copy through and the missing
    // key only shows when the client is made. The message has no "not sent" in front, and it is
    // notified as a failure.
    run(state->copy(trade(0.58), "Whale"));
    EXPECT_EQ(state->copyLog()[0].result, "Connect your Polymarket account in Settings first.");
    EXPECT_EQ(notes.back(), "Copy failed | Connect your Polymarket account in Settings first.");
    EXPECT_EQ(count("/order"), 2u);
    // Six copies, six entries: the one that went through, short of cash, over the limit, refused,
    // stopped by the gate, and without a key.
    EXPECT_EQ(state->copyLog().size(), 6u);
    EXPECT_DOUBLE_EQ(CopyTrader::spentToday(state->copyLog(), true, clock.now()), 10) << "only what went through";
    settle();
}

TEST_F(Copy, TheFiveHundredAndFirstEntryDropsTheOldest) {
    // One dollar a trade and a huge daily cap, so that no limit stops the copy and only the length
    // of the log is tested.
    rules(false, 1, 1e9);
    std::vector<CopyLogEntry> log;
    for (int i = 0; i < 500; ++i) {
        // All entries carry the same time, so which one is oldest depends on position alone: "Old
        // 0" stands at the new end and "Old 499" at the old end.
        log.push_back(CopyLogEntry::make(clock.now(), "Old " + std::to_string(i), "m", "Yes", 0.5, 1, 0.52, false,
                                         "practice", false));
    }
    state->setCopyLog(log);
    run(state->copy(trade(0.58), "Whale"));
    ASSERT_EQ(state->copyLog().size(), 500u);
    EXPECT_EQ(state->copyLog().front().walletLabel, "Whale");
    // The new entry at the front pushes out "Old 499", which leaves "Old 498" last. The saved log
    // is shortened in the same way.
    EXPECT_EQ(state->copyLog().back().walletLabel, "Old 498");
    EXPECT_EQ(CopyLog::load(state->store()).value->size(), 500u);
}

TEST_F(Copy, LiveCopiesGoOneAfterTheOther) {
    connectAndLocate();
    rules(true);
    world.clob().setOrderReply(FakeReply::json(fixtureText("clob/order_matched.json")));
    // The hold has to be in place before the copies start, or the first order could be answered
    // before the test looks.
    const auto orders = holdOrders();
    // Both tasks start as soon as they are called, so the two copies are under way together before
    // either is awaited.
    QCoro::Task<> first = state->copy(trade(0.58), "Whale");
    QCoro::Task<> second = state->copy(trade(0.58), "Whale");
    ASSERT_TRUE(until([&] { return orders->kept() == 1; }));
    // While the first order has no answer, the second is not sent however long the test looks.
    for (int turn = 0; turn < 20; ++turn) awaitEvents();
    EXPECT_EQ(count("/order"), 1u) << "the second waits for the first's answer";
    // Only after this does the first copy get its answer, and with it the second may send its own
    // order.
    orders->release();
    run(std::move(first));
    run(std::move(second));
    EXPECT_EQ(count("/order"), 2u);
    ASSERT_EQ(state->copyLog().size(), 2u);
    EXPECT_TRUE(state->copyLog()[0].ok);
    EXPECT_TRUE(state->copyLog()[1].ok);
    settle();
}

TEST_F(Copy, AStalledReplyCountsTowardTheCapAndHoldsBackTheNextCopy) {
    connectAndLocate();
    rules(true);
    FakeReply stalled = FakeReply::json(fixtureText("clob/order_matched.json"));
    stalled.delay = std::chrono::milliseconds(21'000);  // past the exchange client's 20 s idle timeout
    world.clob().setOrderReply(stalled);
    run(state->copy(trade(0.58), "Whale"));
    const std::string sentence = RealTrading::uncertainSentence(world.endpoints());
    ASSERT_EQ(state->copyLog().size(), 1u);
    EXPECT_EQ(state->copyLog()[0].result, "uncertain \u00b7 " + sentence);
    EXPECT_TRUE(state->copyLog()[0].ok) << "it may have spent";
    // Nobody knows whether the order was placed, so the full 10 dollars count as spent. Counting
    // nothing could let the day's real spending pass the cap.
    EXPECT_DOUBLE_EQ(CopyTrader::spentToday(state->copyLog(), true, clock.now()), 10);
    EXPECT_TRUE(state->orderUncertain());
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], "Copy may have been placed | " + sentence) << "not told as a failure";

    // The exchange would accept an order again from here on, so it is the hold after the unknown
    // answer that stops the next copy.
    world.clob().setOrderReply(FakeReply::json(fixtureText("clob/order_matched.json")));
    run(state->copy(trade(0.58), "Whale"));
    EXPECT_EQ(count("/order"), 1u) << "nothing posted while the answer is unknown";
    // The held-back copy uses the same sentence but is logged as not sent and not ok, so it
    // doesn't count toward the cap, and the user isn't told a second time.
    EXPECT_EQ(state->copyLog()[0].result, "not sent \u00b7 " + sentence);
    EXPECT_FALSE(state->copyLog()[0].ok);
    EXPECT_EQ(notes.size(), 1u);
    settle();
}

TEST_F(Copy, PracticeSpendTodayLeavesTheLiveCapWhole) {
    connectAndLocate();
    rules(true);
    listWithFee(0);
    // If practice copies counted here, 45 of the 50 dollars would be gone and a copy of 10 could
    // not go out whole.
    state->setCopyLog({CopyLogEntry::make(clock.now(), "Whale", "m", "Yes", 0.5, 45, 0.52, false,
                                          "practice \u00b7 would fill", true)});
    run(state->copy(trade(0.58), "Whale"));
    ASSERT_EQ(count("/order"), 1u);
    EXPECT_DOUBLE_EQ(lastOrderUSD(), 10) << "$45 of practice copies leave the real $50 untouched";
    EXPECT_DOUBLE_EQ(state->copyLog()[0].usd, 10);
    settle();
}

TEST_F(Copy, AnAcceptedCopyIsToldAndCountedByWhatFilled) {
    connectAndLocate();
    rules(true);
    listWithFee(0);  // the amount sent is the whole $10
    const std::string market = " \u00b7 Will the bridge open by June?";
    struct Case {
        const char* name;
        const char* reply;
        double counted;
        std::string result;
        std::string note;
    };
    // In these replies the amounts are plain dollars and shares, not millionths: "5" is 5 of the
    // 10 dollars. Empty amounts on a live order mean nothing is known to have filled yet, so the
    // full 10 count for the time being.
    const Case cases[] = {
        {"nothing traded", R"({"success":true,"orderID":"0x1","status":"unmatched","makingAmount":"0","takingAmount":"0"})",
         0, "not filled \u00b7 No one was selling at 60\u00a2 or better, so nothing was bought and nothing was charged.",
         "Copy not filled | No one was selling Yes at 60\u00a2 or better, so nothing was bought" + market},
        {"half of it traded", R"({"success":true,"orderID":"0x2","status":"matched","makingAmount":"5","takingAmount":"8.5"})",
         5, "partly filled \u00b7 $5.00 of $10.00",
         "Copied Whale | Partly filled: bought Yes for $5.00 of $10.00 (max 60\u00a2)" + market},
        {"all of it traded", R"({"success":true,"orderID":"0x3","status":"matched","makingAmount":"10","takingAmount":"17"})",
         10, "matched", "Copied Whale | Bought Yes for $10.00 (max 60\u00a2)" + market},
        {"still on the book", R"({"success":true,"orderID":"0x4","status":"live","makingAmount":"","takingAmount":""})",
         10, "live", "Copied Whale | Placed Yes for $10.00 (max 60\u00a2); it shows in Portfolio once it fills" + market},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptying the log gives each case the whole cap and makes spentLive() the amount of this
        // one copy.
        state->setCopyLog({});
        world.clob().setOrderReply(FakeReply::json(c.reply));
        run(state->copy(trade(0.58), "Whale"));
        ASSERT_EQ(state->copyLog().size(), 1u);
        EXPECT_EQ(state->copyLog()[0].result, c.result);
        // The four cases count 0, 5, 10 and 10 dollars, so only an order still open is counted by
        // what it could cost.
        EXPECT_DOUBLE_EQ(spentLive(), c.counted) << "only what filled counts against the cap";
        ASSERT_FALSE(notes.empty());
        EXPECT_EQ(notes.back(), c.note);
    }
    settle();
}

TEST_F(Copy, LiveRulesStoredBeforeAConnectCopyInPracticeUntilConfirmedAgain) {
    // Live rules kept from an earlier session, while the keyring showed no account.
    rules(true);
    // Connecting after the rules were set takes away their permission for real orders, though the
    // stored rules still ask for them. The next copy is then logged as practice.
    connectAndLocate();
    run(state->copy(trade(0.58), "Whale"));
    EXPECT_EQ(count("/order"), 0u) << "no real order without a new yes";
    ASSERT_EQ(state->copyLog().size(), 1u);
    EXPECT_FALSE(state->copyLog()[0].live);

    // These are the same rules as before; it is setting them again while connected that allows
    // real orders.
    rules(true);  // the user says yes to real orders
    run(state->copy(trade(0.58), "Whale"));
    EXPECT_EQ(count("/order"), 1u);
    EXPECT_TRUE(state->copyLog()[0].live);

    // Any later connect asks again.
    connectAndLocate();
    run(state->copy(trade(0.58), "Whale"));
    EXPECT_EQ(count("/order"), 1u);
    EXPECT_FALSE(state->copyLog()[0].live);
    settle();
}

TEST_F(Copy, AGatewayErrorOnTheOrderMayHavePlacedItAndItsHoldOutlivesARestart) {
    connectAndLocate();
    rules(true);
    const std::string sentence = RealTrading::uncertainSentence(world.endpoints());
    // All three come from a gateway between the program and the exchange, which may have passed
    // the order on. They are treated like a missing answer and not like the refusal with status
    // 400.
    const int statuses[] = {502, 503, 504};
    for (std::size_t i = 0; i < std::size(statuses); ++i) {
        SCOPED_TRACE(statuses[i]);
        // Without this wait the second and third rounds would send nothing, because the hold from
        // the round before would still be on. 91 seconds are enough for it to end.
        if (i > 0) pass(91);  // the previous hold has passed
        world.clob().setOrderReply(FakeReply::text("upstream", statuses[i]));
        run(state->copy(trade(0.58), "Whale"));
        EXPECT_EQ(count("/order"), i + 1) << "one post, never tried again";
        EXPECT_EQ(state->copyLog()[0].result, "uncertain \u00b7 " + sentence);
        // Each unclear order adds its full 10 dollars, so three rounds make 30 of the 50 allowed
        // and the cap doesn't get in the way.
        EXPECT_DOUBLE_EQ(spentLive(), 10.0 * double(i + 1)) << "it may have spent";
        EXPECT_TRUE(state->orderUncertain());
        ASSERT_FALSE(notes.empty());
        EXPECT_EQ(notes.back(), "Copy may have been placed | " + sentence);
    }

    // The program starts again inside the hold: the next copy still waits.
    world.clob().setOrderReply(FakeReply::json(fixtureText("clob/order_matched.json")));
    // The same folder is opened by a second state. The hold must have been saved there, since
    // nothing in memory passes from the first state to this one.
    std::unique_ptr<AppState> again = restart(harness.folder.path());
    EXPECT_TRUE(again->orderUncertain());
    run(again->copy(trade(0.58), "Whale"));
    EXPECT_EQ(count("/order"), 3u);
    EXPECT_EQ(again->copyLog()[0].result, "not sent \u00b7 " + sentence);
    letWorkFinish();
    settle();
}

TEST_F(Copy, ARestartWhileAnOrderIsOutSendsNoTradeAgainAndKeepsTheCap) {
    connectAndLocate();
    rules(true);  // $10 a trade, $50 a day
    // Three buys of 10 dollars each come to 30, so the daily cap of 50 would let all of them
    // through.
    followWithBuys({30, 20, 10});
    // The exchange holds the second order out; the data folder is copied meanwhile, as a crash,
    // a quit or a logout would leave it.
    auto orders = std::make_shared<std::atomic<int>>(0);
    // Only requests to /order raise the counter, as the path is tested first, and only the second
    // one is held. The counter is shared and atomic because the hold keeps its own copy of the
    // lambda and may call it from another thread.
    auto second = std::make_shared<RequestHold>(
        [orders](const RecordedRequest& request) { return request.path == "/order" && ++*orders == 2; });
    world.clob().server().addHold(second);
    // The poll stays open while the rest of the test goes on: it has had the answer to its first
    // order and waits for that of the second.
    QCoro::Task<> poll = state->pollTrackedWallets();
    ASSERT_TRUE(keptWhileRunning(*second, 1));
    TempDir left;
    std::filesystem::copy(harness.folder.path(), left.path(), std::filesystem::copy_options::recursive);
    {
        std::unique_ptr<AppState> again = restart(left.path());
        // 10 for the first order and 10 for the second, which has no answer yet. Its entry must
        // therefore be on disk before the order is sent; otherwise only 10 would show here.
        EXPECT_DOUBLE_EQ(CopyTrader::spentToday(again->copyLog(), true, clock.now()), 20)
            << "the order out counts against the cap";
        // The restarted program sees the same three trades at the exchange. It sends neither the
        // two that went out nor the third, so the count of orders stays at two.
        run(again->pollTrackedWallets());
        EXPECT_EQ(count("/order"), 2u) << "no trade is sent again";
        EXPECT_LE(CopyTrader::spentToday(again->copyLog(), true, clock.now()), 50);
    }
    // The restarted state is gone by now. The first one gets its answer, finishes the second copy
    // and sends the third: three orders, 30 dollars.
    second->release();
    run(std::move(poll));
    EXPECT_EQ(count("/order"), 3u) << "one order a trade";
    EXPECT_DOUBLE_EQ(spentLive(), 30);
    settle();
}

}  // namespace
}  // namespace ondrika::testing
