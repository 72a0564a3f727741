// Practice buys of a report, and copying followed wallets' trades in practice and for real, on the
// fake world.
#include <cmath>

#include "app/state/real_trading.h"
#include "core/trading/copy_trader.h"
#include "core/trading/paper_ledger.h"
#include "support/locale_pin.h"
#include "support/thrown.h"
#include "trading_fixture.h"

namespace ondrika::testing {
namespace {

const std::string kWhale = "0x1111111111111111111111111111111111111111";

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
    state->paperBuy(reportFor(std::nullopt, std::nullopt));
    ASSERT_EQ(state->ledger().positions.size(), 1u);
    const PaperPosition& first = state->ledger().positions[0];
    EXPECT_DOUBLE_EQ(first.cost(), 10);
    EXPECT_NEAR(first.shares, 28.5714285, 1e-6);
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
    const Case cases[] = {{0.4, std::nullopt, 1}, {25, std::nullopt, 25}, {25, 3, 3}, {25, std::nan(""), 1}};
    for (const Case& c : cases) {
        state->paperBuy(reportFor(c.suggested, "Claude (your key)"), c.given);
        EXPECT_DOUBLE_EQ(state->ledger().positions.back().cost(), c.stake);
    }
    EXPECT_EQ(state->ledger().positions.back().note, "Engine 2.4 + Claude (your key)");
}

TEST_F(PracticeBuy, AnOutcomeOutsideTheMarketBooksNothingAndARefusalStillSaves) {
    for (std::int64_t index : {-1, 2}) {
        AnalysisReport report = reportFor(std::nullopt, std::nullopt);
        report.pick->outcomeIndex = index;
        state->paperBuy(report);
    }
    EXPECT_TRUE(state->ledger().positions.empty());

    int saves = 0;
    QObject::connect(state.get(), &AppState::ledgerChanged, [&] { ++saves; });
    const auto refused = thrown<PaperError>([&] { state->paperBuy(reportFor(std::nullopt, std::nullopt), 5000); });
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->kind(), PaperError::Kind::insufficientCash);
    EXPECT_EQ(saves, 1) << "the unchanged ledger is written back";
    EXPECT_TRUE(state->ledger().positions.empty());
}

class Copy : public TradingState {
protected:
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
        state->setCopyRules(rules);
    }
    // A fresh buy of kToken's outcome at `price`, worth well over the smallest copied trade.
    PublicTrade trade(double price, TradeSide side = TradeSide::buy) const {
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
    // A listed market trading kToken at this taker fee rate.
    void listWithFee(double rate) {
        Market market;
        market.venueID = "77";
        market.question = "Will the bridge open by June?";
        market.outcomes = {{"Yes", 0.58, kToken}, {"No", 0.42, "999"}};
        market.takerFeeRate = rate;
        state->setMarkets({market});
    }
    // The dollars of the last order the exchange was sent.
    double lastOrderUSD() {
        const auto orders = world.clob().server().requests("/order");
        if (orders.empty()) return -1;
        const Json body = Json::parse(orders.back().body);
        return std::stod(body.at("order").at("makerAmount").get<std::string>()) / 1e6;
    }
    void settle() {
        pass(3);
        run(state->settleTradingRefreshes());
    }

    PinnedLocale pin{"en_US", "UTC"};
    std::vector<std::string> notes;
};

TEST_F(Copy, ASkipLeavesTheLogAndTheNotifierAlone) {
    rules(false);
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
    run(state->copy(trade(0.58), "Whale"));
    run(state->copy(trade(0.40), "Whale"));
    ASSERT_EQ(state->copyLog().size(), 2u);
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
    EXPECT_EQ(world.clob().server().requests("/book").size(), 2u);
    EXPECT_TRUE(notes.empty());
    EXPECT_TRUE(state->ledger().positions.empty());
    EXPECT_EQ(CopyLog::load(state->store()).value->size(), 2u) << "saved";
}

TEST_F(Copy, TheFeeComesOffTheAmountSentButNotOffTheEntry) {
    connectAndLocate();
    rules(true);
    listWithFee(0.02);
    run(state->copy(trade(0.58), "Whale"));
    ASSERT_EQ(count("/order"), 1u);
    EXPECT_DOUBLE_EQ(lastOrderUSD(), 9.92);
    ASSERT_EQ(state->copyLog().size(), 1u);
    const CopyLogEntry& entry = state->copyLog()[0];
    EXPECT_TRUE(entry.live);
    EXPECT_TRUE(entry.ok);
    EXPECT_DOUBLE_EQ(entry.usd, 10);
    EXPECT_EQ(entry.result, "matched");
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], "Copied Whale | Bought Yes for $10.00 (max 60\u00a2) \u00b7 Will the bridge open by June?");

    // No listed market holds the token: the highest rate counts. A dollar is an order the book takes.
    state->setMarkets({});
    Json book = Json::parse(fixtureText("clob/book.json"));
    book["min_order_size"] = "1";
    world.clob().setBook(kToken, book);
    rules(true, 1.05);
    run(state->copy(trade(0.48), "Whale"));
    ASSERT_EQ(count("/order"), 2u) << state->copyLog()[0].result;
    EXPECT_DOUBLE_EQ(lastOrderUSD(), 1.00);
    rules(true, 1.04);
    run(state->copy(trade(0.48), "Whale"));
    EXPECT_EQ(count("/order"), 2u);
    EXPECT_EQ(state->copyLog()[0].result, "not sent \u00b7 Too small to copy once the fee is counted");
    EXPECT_FALSE(state->copyLog()[0].ok);
    EXPECT_EQ(notes.size(), 2u) << "not sent: no notification";
    settle();
}

TEST_F(Copy, NotSentAndFailedCopiesAreLoggedAndOnlyFailuresNotify) {
    connectAndLocate();
    rules(true);
    world.clob().setBalanceReply(FakeReply::text("upstream", 502));
    run(state->copy(trade(0.58), "Whale"));
    EXPECT_EQ(count("/order"), 1u) << "a failed cash read still sends";
    EXPECT_TRUE(state->copyLog()[0].ok);

    world.clob().setBalanceReply(FakeReply::json(R"({"balance":"4000000","allowances":{}})"));
    run(state->copy(trade(0.58), "Whale"));
    EXPECT_EQ(state->copyLog()[0].result, "not sent \u00b7 " + *RealTrading::shortOfCash(10, 4));
    EXPECT_EQ(state->tradingBalance(), 4);

    world.clob().setBalanceReply(FakeReply::json(R"({"balance":"500000000","allowances":{}})"));
    setSettings([](AppSettings& s) { s.maxTradeUSD = 5; });
    run(state->copy(trade(0.58), "Whale"));
    EXPECT_EQ(state->copyLog()[0].result, "not sent \u00b7 " + *RealTrading::overLimit(10, 5));
    setSettings([](AppSettings& s) { s.maxTradeUSD = 100; });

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
    run(state->copy(trade(0.58), "Whale"));
    EXPECT_EQ(state->copyLog()[0].result, "Connect your Polymarket account in Settings first.");
    EXPECT_EQ(notes.back(), "Copy failed | Connect your Polymarket account in Settings first.");
    EXPECT_EQ(count("/order"), 2u);
    EXPECT_EQ(state->copyLog().size(), 6u);
    EXPECT_DOUBLE_EQ(CopyTrader::spentToday(state->copyLog(), true, clock.now()), 10) << "only what went through";
    settle();
}

TEST_F(Copy, TheFiveHundredAndFirstEntryDropsTheOldest) {
    rules(false, 1, 1e9);
    std::vector<CopyLogEntry> log;
    for (int i = 0; i < 500; ++i) {
        log.push_back(CopyLogEntry::make(clock.now(), "Old " + std::to_string(i), "m", "Yes", 0.5, 1, 0.52, false,
                                         "practice", false));
    }
    state->setCopyLog(log);
    run(state->copy(trade(0.58), "Whale"));
    ASSERT_EQ(state->copyLog().size(), 500u);
    EXPECT_EQ(state->copyLog().front().walletLabel, "Whale");
    EXPECT_EQ(state->copyLog().back().walletLabel, "Old 498");
    EXPECT_EQ(CopyLog::load(state->store()).value->size(), 500u);
}

TEST_F(Copy, LiveCopiesGoOneAfterTheOther) {
    connectAndLocate();
    rules(true);
    world.clob().setOrderReply(FakeReply::json(fixtureText("clob/order_matched.json")));
    const auto orders = holdOrders();
    QCoro::Task<> first = state->copy(trade(0.58), "Whale");
    QCoro::Task<> second = state->copy(trade(0.58), "Whale");
    ASSERT_TRUE(until([&] { return orders->kept() == 1; }));
    // While the first order has no answer, the second is not sent however long the test looks.
    for (int turn = 0; turn < 20; ++turn) awaitEvents();
    EXPECT_EQ(count("/order"), 1u) << "the second waits for the first's answer";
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
    EXPECT_DOUBLE_EQ(CopyTrader::spentToday(state->copyLog(), true, clock.now()), 10);
    EXPECT_TRUE(state->orderUncertain());
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], "Copy failed | " + sentence);

    world.clob().setOrderReply(FakeReply::json(fixtureText("clob/order_matched.json")));
    run(state->copy(trade(0.58), "Whale"));
    EXPECT_EQ(count("/order"), 1u) << "nothing posted while the answer is unknown";
    EXPECT_EQ(state->copyLog()[0].result, "not sent \u00b7 " + sentence);
    EXPECT_FALSE(state->copyLog()[0].ok);
    EXPECT_EQ(notes.size(), 1u);
    settle();
}

}  // namespace
}  // namespace ondrika::testing
