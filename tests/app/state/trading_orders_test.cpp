// The location check, the gates and trade panels, and real orders with their checks, their plain
// failures, the window after a lost answer and the refreshes after an order, on the fake world.
#include <chrono>
#include <cstdlib>

#include "app/state/trading_fixture.h"
#include "core/engine/edge_engine.h"

namespace ondrika::testing {
namespace {

class Geo : public TradingState {};

// The answer is valid while it is less than 600 s old: at 599 s it is reused, at exactly 600 s it
// is asked for again. Forced checks bypass this and restart the period, so the last step counts
// from the second forced answer.
TEST_F(Geo, AnAnswerIsReusedForTenMinutesUnlessForced) {
    const auto asked = [&] { return world.polymarket().server().requests("/api/geoblock").size(); };
    run(state->checkGeo(false));
    EXPECT_EQ(state->geo(), Geoblock::Status::allowed("US"));
    EXPECT_EQ(state->geoCheckedAt, clock.now());
    const auto request = world.polymarket().server().requests("/api/geoblock").at(0);
    EXPECT_EQ(request.headers.at("accept"), "application/json");

    clock.advance(Seconds(599));
    run(state->checkGeo(false));
    EXPECT_EQ(asked(), 1u) << "within 600 s";
    run(state->checkGeo(true));
    run(state->checkGeo(true));
    EXPECT_EQ(asked(), 3u) << "forced checks ask every time";
    clock.advance(Seconds(600));
    run(state->checkGeo(false));
    EXPECT_EQ(asked(), 4u) << "600 s after the last answer";
}

TEST_F(Geo, AnUnknownAnswerIsAskedAgainAndABlockedPlaceClosesTheGates) {
    world.setGeoblock(FakeReply::text("Service Unavailable", 503));
    run(state->checkGeo(false));
    EXPECT_EQ(state->geo(), Geoblock::Status::unknown());
    // The clock has not moved since the failed check. A second request therefore shows that an
    // unknown result is not kept for ten minutes as a real one is.
    world.setGeoblock(FakeReply::json(fixtureText("polymarket/geoblock_blocked.json")));
    run(state->checkGeo(false));
    EXPECT_EQ(world.polymarket().server().requests("/api/geoblock").size(), 2u) << "unknown counts as no answer";
    EXPECT_EQ(state->geo(), Geoblock::Status::blocked("US-NY"));

    run(state->connectTrading(kKey, SignatureType::eoa, ""));
    EXPECT_EQ(state->realGate(), BuyTicket::realGate(true, true, Geoblock::Status::blocked("US-NY")));
    // Needed beside the comparison above, which would also hold if both sides were empty, that is,
    // if the gate were open.
    EXPECT_NE(state->realGate(), std::nullopt);
    EXPECT_EQ(state->sellGate(), SellTicket::realGate(true, true, Geoblock::Status::blocked("US-NY")));
}

// The idle timeout runs on real time, not on the fake clock, so this test takes about ten seconds.
// The upper bound of 14 s shows that the check gave up before the reply was due, and the lower one
// leaves half a second for timer inaccuracy.
TEST_F(Geo, AStalledReplyEndsAtTheTenSecondIdleTimeout) {
    // The late reply would allow trading. Should it be used after all, the status would be allowed
    // instead of unknown.
    FakeReply stalled = FakeReply::json(R"({"blocked": false, "country": "PT"})");
    stalled.delay = std::chrono::milliseconds(14'000);
    world.setGeoblock(stalled);
    const auto start = std::chrono::steady_clock::now();
    run(state->checkGeo(true));
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(state->geo(), Geoblock::Status::unknown()) << "the answer came too late";
    EXPECT_GE(waited, 9.5);
    EXPECT_LT(waited, 14);
}

class Panels : public TradingState {};

Market polymarketMarket(std::string id, std::vector<Outcome> outcomes, std::optional<double> bid,
                        std::optional<double> ask) {
    Market market;
    market.venue = Venue::polymarket;
    market.venueID = std::move(id);
    market.slug = "some-market";
    market.outcomes = std::move(outcomes);
    market.bestBid = bid;
    market.bestAsk = ask;
    return market;
}

// With two outcomes the book holds what a seller would get: the bid of 0.41 for the first, and 1 -
// 0.44 = 0.56 for the second, taken from the ask. With three outcomes the market's single bid and
// ask cannot be split up, so each outcome keeps its own price. The signal comes once per list, not
// once per market.
TEST_F(Panels, ThePriceBookFollowsTheMarketList) {
    int changes = 0;
    QObject::connect(state.get(), &AppState::priceBookChanged, [&] { ++changes; });
    state->setMarkets({polymarketMarket("1", {{"Yes", 0.43, "y"}, {"No", 0.57, "n"}}, 0.41, 0.44),
                       polymarketMarket("2", {{"A", 0.2, "a"}, {"B", 0.3, "b"}, {"C", 0.5, "c"}}, 0.1, 0.9)});
    EXPECT_EQ(changes, 1);
    EXPECT_DOUBLE_EQ(state->priceBook().at("y"), 0.41);
    EXPECT_DOUBLE_EQ(state->priceBook().at("n"), 0.56);
    EXPECT_DOUBLE_EQ(state->priceBook().at("a"), 0.2);
    EXPECT_DOUBLE_EQ(state->priceBook().at("b"), 0.3);
    EXPECT_DOUBLE_EQ(state->priceBook().at("c"), 0.5);
    state->setMarkets({});
    EXPECT_TRUE(state->priceBook().empty());
    EXPECT_EQ(changes, 2);
}

TEST_F(Panels, AnotherVenueOpensItsPageAndAPolymarketMarketOpensTheBuyPanel) {
    Market kalshi;
    kalshi.venue = Venue::kalshi;
    kalshi.venueID = "KXNBA-26-BOS";
    kalshi.outcomes = {{"Yes", 0.5, std::nullopt}, {"No", 0.5, std::nullopt}};
    state->openBuy(kalshi);
    EXPECT_EQ(state->buying(), std::nullopt);
    ASSERT_EQ(pages.opened.size(), 1u);
    // The page address uses the market id in lower case.
    EXPECT_EQ(pages.opened[0].toString().toStdString(), world.endpoints().kalshiWeb + "/markets/kxnba-26-bos");

    AnalysisReport report;
    report.market = polymarketMarket("3", {{"A", 0.2, "a"}, {"B", 0.3, "b"}, {"C", 0.5, "c"}}, 0.1, 0.9);
    // Two probabilities for three outcomes: the panel fills the missing one with 0, so that every
    // side has an entry.
    report.fair.probabilities = {0.3, 0.4};
    EdgeEngine::Pick pick;
    pick.outcomeIndex = 1;
    report.pick = pick;
    // No side is given, so the report's pick, index 1, chooses it.
    state->openBuy(report.market, std::nullopt, report);
    ASSERT_TRUE(state->buying());
    // A copy, because the next openBuy replaces the request and the ids of the two are compared.
    const BuyRequest first = *state->buying();
    EXPECT_EQ(first.side, 1);
    EXPECT_EQ(first.pickSide, 1);
    EXPECT_EQ(first.fair, (std::vector<double>{0.3, 0.4, 0}));
    // With a side but no report, the panel takes that side and must not keep the fair values of
    // the panel before it.
    state->openBuy(report.market, 2);
    EXPECT_EQ(state->buying()->side, 2);
    EXPECT_EQ(state->buying()->fair, std::nullopt);
    EXPECT_NE(state->buying()->id, first.id) << "a fresh panel";

    state->openSell("tok", "Title", "Yes", std::nullopt, true);
    EXPECT_TRUE(state->buying()) << "opening one panel leaves the other";
    EXPECT_EQ(state->selling()->tokenID, "tok");
    EXPECT_TRUE(state->selling()->practice);
    state->closeBuy();
    state->closeSell();
    EXPECT_EQ(state->buying(), std::nullopt);
    EXPECT_EQ(state->selling(), std::nullopt);
    EXPECT_EQ(pages.opened.size(), 1u);
}

// The expected sentences come from BuyTicket::realGate, whose arguments are connected, real
// trading switched on, and location. The steps open the gate one condition at a time and then
// close it again with the setting.
TEST_F(Panels, TheGatesAndTheAccountKindFollowTheConnection) {
    EXPECT_EQ(state->realGate(), BuyTicket::realGate(false, true, std::nullopt));
    EXPECT_EQ(state->accountType(), std::nullopt);
    run(state->connectTrading(kKey, SignatureType::eoa, ""));
    EXPECT_EQ(state->realGate(), BuyTicket::realGate(true, true, std::nullopt)) << "location not yet checked";
    run(state->checkGeo(false));
    EXPECT_EQ(state->realGate(), std::nullopt);
    EXPECT_EQ(state->sellGate(), std::nullopt);
    setSettings([](AppSettings& s) { s.realTrading = false; });
    EXPECT_EQ(state->realGate(), BuyTicket::realGate(true, false, Geoblock::Status::allowed("US")));
    // An unknown kind gives no account type here, although the client built by tradingAccount()
    // falls back to the proxy kind for the same number.
    setSettings([](AppSettings& s) { s.tradingAccountType = 7; });
    EXPECT_EQ(state->accountType(), std::nullopt);
}

// The shares come from the positions read for the watched wallet, so no trading account is needed.
// A token that is not in the list gives no value, not zero.
TEST_F(Panels, HeldSharesAreThoseOfTheWatchedWallet) {
    setSettings([](AppSettings& s) { s.myWallet = "0x3a8c2f1e9b7d6a5c4e3f2a1b0c9d8e7f6a5b4c3d"; });
    run(state->refreshMyPositions(false));
    EXPECT_EQ(state->realHeld("54085197571961645185495616754829098311116259241550587368398394576460615297443"), 40);
    EXPECT_EQ(state->realHeld("tok-nothing"), std::nullopt);
}

class RealOrders : public TradingState {
protected:
    // Every test starts connected and with the gates open. Connecting reads the cash but sends no
    // order, so counts of "/order" start at zero. If this fails, GoogleTest skips the test body.
    void SetUp() override { connectAndLocate(); }

    // The total is what the trade limit and the cash are compared with. It is not tied to the
    // spend or the price limit, so a test can vary it alone.
    static BuyQuote buy(double total, double spend = 10, double limit = 0.6) {
        BuyQuote quote;
        quote.total = total;
        quote.spend = spend;
        quote.limit = limit;
        return quote;
    }
    static SellQuote sell(double shares, double floor = 0.4) {
        SellQuote quote;
        quote.shares = shares;
        quote.floor = floor;
        return quote;
    }
    // Sets the balance in millionths, as the exchange writes it: "25395000" is $25.395.
    void cash(const std::string& millionths) {
        world.clob().setBalanceReply(FakeReply::json(R"({"balance":")" + millionths + R"(","allowances":{}})"));
    }
};

TEST_F(RealOrders, TheLimitAllowsABillionthAndTheCashShortfallIsInWholeCents) {
    // $500 is ample, so only the trade limit can stop these orders.
    cash("500000000");
    EXPECT_EQ(refusal([&] { run(state->placeBuy(kToken, buy(100.01))); }), "That's over your $100 per-trade limit.");
    EXPECT_EQ(count("/order"), 0u);
    // Half a billionth over $100 must pass, so that rounding in the sum of a quote does not refuse
    // an order of exactly the limit.
    const OrderResult result = run(state->placeBuy(kToken, buy(100.0000000005)));
    EXPECT_TRUE(result.success);
    ASSERT_EQ(count("/order"), 1u);
    EXPECT_TRUE(world.clob().refusals().empty()) << "signed by the account";
    EXPECT_EQ(state->tradingBalance(), 500);

    struct Case {
        const char* millionths;
        double total;
        const char* sentence;
    };
    const Case cases[] = {
        {"25000000", 25.40, "You have $25.00 on Polymarket. That's $0.40 short."},
        {"25395000", 25.40, "You have $25.39 on Polymarket. That's $0.01 short."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.millionths);
        cash(c.millionths);
        EXPECT_EQ(refusal([&] { run(state->placeBuy(kToken, buy(c.total))); }), c.sentence);
        EXPECT_EQ(state->tradingBalance(), std::atof(c.millionths) / 1e6);
    }
    EXPECT_EQ(count("/order"), 1u);
    // The accepted order has set off refreshes due two seconds later. The timer is moved on and
    // they are awaited, so none is left over when the test ends.
    pass(2);
    run(state->settleTradingRefreshes());
}

TEST_F(RealOrders, AFailedCashReadStillSendsAndARefusalIsWordedPlainly) {
    // Without a known balance the state cannot judge the shortfall, so it sends the order and
    // leaves the decision to the exchange.
    world.clob().setBalanceReply(FakeReply::text("upstream", 502));
    EXPECT_TRUE(run(state->placeBuy(kToken, buy(20))).success);
    EXPECT_EQ(count("/order"), 1u);

    const std::string refusedText = "not enough balance / allowance";
    world.clob().setOrderReply(FakeReply::json(R"({"success":false,"errorMsg":")" + refusedText + R"("})", 400));
    // The expected sentence is built by the same mapping the panel uses, so this checks that the
    // raw refusal passes through it.
    EXPECT_EQ(refusal([&] { run(state->placeBuy(kToken, buy(20))); }),
              BuyTicket::plain("Polymarket said: HTTP 400: " + refusedText, false, SignatureType::eoa,
                               world.endpoints())
                  .message);
    EXPECT_EQ(count("/order"), 2u);
    pass(2);
    run(state->settleTradingRefreshes());
}

TEST_F(RealOrders, ASellOverTheHeldSharesIsSentAndItsRefusalToldByTheSellMapping) {
    // A limit of $1 and a holding of one share would both stop a sale of ten if they applied.
    // Neither does: the exchange alone refuses it.
    setSettings([](AppSettings& s) { s.maxTradeUSD = 1; });
    cash("1000000");  // one share held
    const std::string refusedText = "not enough balance / allowance";
    world.clob().setOrderReply(FakeReply::json(R"({"success":false,"errorMsg":")" + refusedText + R"("})", 400));
    const std::string sentence = refusal([&] { run(state->placeSell(kToken, sell(10))); });
    EXPECT_EQ(sentence, SellTicket::plain("Polymarket said: HTTP 400: " + refusedText, false, SignatureType::eoa,
                                          world.endpoints())
                            .message);
    EXPECT_EQ(count("/order"), 1u) << "sent, never refused for the limit or the holding";
    const auto balanceReads = world.clob().server().requests("/balance-allowance");
    ASSERT_FALSE(balanceReads.empty());
    // Before a sale it is the balance of the sold token that is read, not the cash.
    EXPECT_EQ(balanceReads.back().queryValue("asset_type"), "CONDITIONAL");
    EXPECT_EQ(balanceReads.back().queryValue("token_id"), kToken);

    world.clob().setOrderReply(FakeReply::json(fixtureText("clob/order_matched.json")));
    EXPECT_TRUE(run(state->placeSell(kToken, sell(5))).success);
    pass(2);
    run(state->settleTradingRefreshes());
    const auto updates = world.clob().server().requests("/balance-allowance/update");
    ASSERT_EQ(updates.size(), 2u) << "the cash and the sold token";
    EXPECT_EQ(updates[1].queryValue("token_id"), kToken);
    EXPECT_EQ(state->settings().myWallet, "") << "a sale leaves the watched wallet alone";
}

// After a lost answer nobody knows whether the order was filled, and sending it again could trade
// twice. New orders are therefore refused for 90 s on the fake clock. Each case must wait that
// window out, or the next one would be refused before it is sent.
TEST_F(RealOrders, ALostAnswerHoldsBackOrdersForNinetySeconds) {
    struct Case {
        const char* name;
        FakeReply reply;
    };
    FakeReply dropped = FakeReply::json(fixtureText("clob/order_matched.json"));
    dropped.dropBody = true;
    FakeReply stalled = FakeReply::json(fixtureText("clob/order_matched.json"));
    stalled.delay = std::chrono::milliseconds(23'000);  // well past the exchange client's 20 s idle timeout
    const Case cases[] = {{"dropped mid-reply", dropped}, {"stalled", stalled}};
    const std::string uncertain =
        "The connection dropped before Polymarket answered, so the order may or may not have gone through. "
        "Check Portfolio (it's refreshing now) or " +
        BuyTicket::website(world.endpoints()) + " before trying again.";
    std::size_t posts = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.clob().setOrderReply(c.reply);
        EXPECT_EQ(refusal([&] { run(state->placeBuy(kToken, buy(5))); }), uncertain);
        EXPECT_EQ(count("/order"), ++posts) << "sent once, never again";
        EXPECT_TRUE(state->orderUncertain());
        EXPECT_EQ(state->orderUncertainUntil(), clock.now() + std::chrono::seconds(90));

        // Held back whatever a panel shows: the exchange sees nothing.
        world.clob().setOrderReply(FakeReply::json(fixtureText("clob/order_matched.json")));
        // The exchange would answer properly again by now, so a refusal can only come from the
        // window. It holds for sales as well as purchases.
        EXPECT_EQ(refusal([&] { run(state->placeBuy(kToken, buy(5))); }), uncertain);
        EXPECT_EQ(refusal([&] { run(state->placeSell(kToken, sell(5))); }), uncertain);
        EXPECT_EQ(count("/order"), posts);

        // Three seconds on, the cash and the positions are read again.
        const std::size_t reads = count("/balance-allowance");
        pass(3);
        run(state->settleTradingRefreshes());
        EXPECT_EQ(count("/balance-allowance"), reads + 1);

        // 3 + 86.9 = 89.9 s, just inside the window; the next 0.2 s brings it to 90.1 s, just
        // outside.
        pass(86.9);
        EXPECT_TRUE(state->orderUncertain());
        pass(0.2);
        EXPECT_FALSE(state->orderUncertain());
    }
    EXPECT_TRUE(run(state->placeBuy(kToken, buy(5))).success);
    pass(2);
    run(state->settleTradingRefreshes());
}

TEST_F(RealOrders, AnOrderWhileAnotherIsInFlightIsRefusedUnsent) {
    world.clob().setOrderReply(FakeReply::json(fixtureText("clob/order_matched.json")));
    const auto orders = holdOrders();
    QCoro::Task<OrderResult> first = state->placeBuy(kToken, buy(5));
    // Wait until the exchange holds the first order. Before that, the two calls below might not
    // meet an order in flight.
    ASSERT_TRUE(until([&] { return orders->kept() == 1; }));
    EXPECT_EQ(refusal([&] { run(state->placeBuy(kToken, buy(5))); }), "Another order is still waiting for Polymarket.");
    EXPECT_EQ(refusal([&] { run(state->placeSell(kToken, sell(5))); }), "Another order is still waiting for Polymarket.");
    // Has to come before the first task is awaited, since its reply is held until then.
    orders->release();
    EXPECT_TRUE(run(std::move(first)).success);
    EXPECT_EQ(count("/order"), 1u);
    EXPECT_TRUE(run(state->placeBuy(kToken, buy(5))).success) << "free again once answered";
    pass(2);
    run(state->settleTradingRefreshes());
}

// The watched wallet is blank at first, so the buy fills it with the funder, which for a plain key
// is the key's own address. The positions read two seconds later are already asked for with that
// address.
TEST_F(RealOrders, AfterABuyTheFunderBecomesTheWatchedWalletAndEverythingIsReadAgain) {
    ASSERT_EQ(state->settings().myWallet, "");
    EXPECT_TRUE(run(state->placeBuy(kToken, buy(5))).success);
    EXPECT_EQ(state->settings().myWallet, kAddress);
    EXPECT_EQ(count("/balance-allowance/update"), 0u) << "two seconds later";
    pass(2);
    run(state->settleTradingRefreshes());
    EXPECT_EQ(count("/balance-allowance/update"), 1u);
    const auto positions = world.polymarket().server().requests("/v2/positions");
    ASSERT_EQ(positions.size(), 1u);
    EXPECT_EQ(positions[0].queryValue("user"), kAddress);
}

// With real trading switched off, both calls must throw exactly the sentence of their gate. With
// it on again and the key gone from the keyring, the sentence about connecting arrives unchanged.
// None of the three attempts reaches the exchange.
TEST_F(RealOrders, TheGateComesFirstAndAMissingKeyIsToldAsItIs) {
    setSettings([](AppSettings& s) { s.realTrading = false; });
    EXPECT_EQ(refusal([&] { run(state->placeBuy(kToken, buy(5))); }), *state->realGate());
    EXPECT_EQ(refusal([&] { run(state->placeSell(kToken, sell(5))); }), *state->sellGate());
    setSettings([](AppSettings& s) { s.realTrading = true; });
    // Removes the key behind the state's back instead of disconnecting, so the order itself has to
    // notice that it is missing.
    keychain->set(KeychainAccount::polymarketKey, std::nullopt);
    EXPECT_EQ(refusal([&] { run(state->placeBuy(kToken, buy(5))); }), "Connect your Polymarket account in Settings first.");
    EXPECT_EQ(count("/order"), 0u);
}

}  // namespace
}  // namespace ondrika::testing
