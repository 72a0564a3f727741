// The sell panel's controller on the fake world: the fee lookup and its line, the shares held and
// the presets, the live best bid, the Sell button's rule, practice and real sales with their
// results and failures.
#include <memory>

#include "app/presenters/trading/panels_world.h"
#include "app/presenters/trading/sell_panel.h"
#include "core/trading/paper_ledger.h"
#include "support/request_hold.h"

namespace ondrika::testing {
namespace {

// These tests run the sell panel's controller against the fake exchange and check the texts, flags
// and state it leaves behind. A test puts practice or real shares into the shared state, sets the
// fake servers' answers, then opens a panel on a request; the panel reads fee and best bid by
// itself, so answers and holds must be in place before it opens. open() also waits until nothing
// is being read or placed, while tests that need to see a panel midway construct it directly.
// Request counts on the fake servers show whether a lookup or an order really went out.
class SellPanel : public PanelsWorld {
protected:
    SellRequest request(std::optional<std::string> slug, bool practice) {
        SellRequest request;
        // The counter goes up before it is used, so the first request of a test is "sell-1" and no
        // two requests in one test share an id.
        request.id = "sell-" + std::to_string(++opened_);
        request.tokenID = yesToken;
        request.title = "Will it rain in London tomorrow?";
        request.outcome = "Yes";
        request.slug = std::move(slug);
        request.practice = practice;
        return request;
    }
    std::unique_ptr<ondrika::SellPanel> open(SellRequest request) {
        // The state learns of the request before the panel is built on it. This call must come
        // ahead of the std::move below, which leaves the local request empty of its strings.
        state->setSelling(request);
        // The qualified name is needed: inside this fixture a plain SellPanel means the fixture
        // itself, not the controller under test.
        auto panel = std::make_unique<ondrika::SellPanel>(*state, std::move(request));
        settle(*panel);
        return panel;
    }
    // Waits for reads and for a sale alike, so it serves both after opening and after sell(). The
    // expectation is not fatal: on a timeout the test is marked failed but runs on with a panel
    // that is still busy.
    void settle(const ondrika::SellPanel& panel) {
        EXPECT_TRUE(until([&] { return !panel.reading() && !panel.placing(); }));
    }
    // Practice shares of the token, bought at 40¢.
    void holdPractice(double shares) {
        PaperLedger ledger = state->ledger();
        PaperPosition position;
        position.id = "p-" + std::to_string(ledger.positions.size());
        position.marketID = "m1";
        position.marketTitle = "Will it rain in London tomorrow?";
        position.outcomeName = "Yes";
        position.tokenID = yesToken;
        position.shares = shares;
        position.entryPrice = 0.4;
        position.openedAt = clock.now();
        ledger.positions.push_back(position);
        state->setLedger(std::move(ledger));
    }
    // Real shares of the token in the watched wallet.
    void holdReal(double shares) {
        WalletPosition position;
        position.tokenID = yesToken;
        position.size = shares;
        state->setMyPositions({position});
    }
    // The gamma listing of one market with the token and this fee rate.
    static FakeReply listing(double rate) {
        Json market = {{"id", "9"},
                       {"question", "Will it rain in London tomorrow?"},
                       {"slug", "will-it-rain"},
                       {"outcomes", R"(["Yes","No"])"},
                       {"outcomePrices", R"(["0.5","0.5"])"},
                       {"clobTokenIds", R"(["1001","1002"])"},
                       {"feesEnabled", true},
                       {"feeSchedule", {{"rate", rate}}}};
        return FakeReply::json(Json::array({market}).dump());
    }
    // Counts from the start of the test, so the expected numbers below grow from panel to panel:
    // 0, then 1, then 2.
    std::size_t lookups() { return world.polymarket().server().requests("/markets").size(); }

    int opened_ = 0;
};

TEST_F(SellPanel, TheFeeComesFromTheLoadedMarketsElseOneLookupAndItsLineSaysWhere) {
    holdPractice(20);
    Market loaded = twoWay();
    // An empty rate on a market that is loaded is an answer in itself, a fee of 0. It differs from
    // a market that could not be found, which the later steps cover.
    loaded.takerFeeRate.reset();
    state->setMarkets({loaded});
    auto panel = open(request("will-it-rain", true));
    EXPECT_EQ(panel->feeRate(), 0.0) << "a loaded market without a rate has none";
    EXPECT_EQ(panel->feeLine(), QStringLiteral("None on this market"));
    EXPECT_EQ(lookups(), 0u);
    // Without this the following panels would find the loaded market by its slug again and never
    // reach the lookup.
    state->setMarkets({});

    panel = open(request(std::nullopt, true));
    EXPECT_TRUE(panel->feeLookupFailed()) << "no slug to look it up by";
    EXPECT_EQ(panel->feeLine(), QStringLiteral("Couldn't load it"));
    // The rate itself stays unknown and the fee line says so; only the calculation falls back to
    // 0.1. That is why the note beside it reads "before any fee" and the sale is still allowed.
    EXPECT_EQ(panel->feeRateUsed(), 0.1) << "practice counts the usual rate";
    EXPECT_EQ(panel->receiveNote(), QStringLiteral("before any fee"));
    EXPECT_TRUE(panel->canSell());

    world.polymarket().server().enqueue("/markets", FakeReply::json("[]"));
    panel = open(request("will-it-rain", true));
    EXPECT_EQ(panel->feeLine(), QStringLiteral("Couldn't load it")) << "no market for the slug";
    // This is the first lookup of the test: the panel without a slug had nothing to ask for and
    // sent no request.
    EXPECT_EQ(lookups(), 1u);

    world.polymarket().server().enqueue("/markets", listing(0.02));
    panel = open(request("will-it-rain", true));
    ASSERT_EQ(panel->feeRate(), 0.02);
    // 20 shares at the standard book's 50¢ bid: 0.5 x 0.5 x 0.02 = 0.5¢ a share, 10¢ in all.
    EXPECT_EQ(panel->feeLine(), QStringLiteral("0.50¢ a share · $0.10"));
    EXPECT_EQ(panel->receiveNote(), QStringLiteral("after the fee"));
    EXPECT_EQ(lookups(), 2u);
}

TEST_F(SellPanel, APracticeSaleWaitsForTheFeeAndARealOneDoesNot) {
    holdPractice(20);
    holdReal(20);
    connectAndLocate();
    setSettings([](AppSettings& s) { s.realTradeAcknowledged = true; });
    // One answer for each of the two panels below, queued because both ask the same path.
    world.polymarket().server().enqueue("/markets", listing(0.02));
    world.polymarket().server().enqueue("/markets", listing(0.02));
    // Both fee lookups wait until the test has seen each panel without its fee.
    const auto fees = std::make_shared<RequestHold>([](const RecordedRequest& asked) { return asked.path == "/markets"; });
    world.polymarket().server().addHold(fees);

    // The panels are built by hand here, since open() would wait for the reading to end, and that
    // cannot happen while the fee lookup is held.
    state->setSelling(request("will-it-rain", true));
    ondrika::SellPanel practice(*state, *state->selling());
    // Waits for the bid first, so that the refusal below can only come from the missing fee and
    // not from a price that has not arrived yet.
    ASSERT_TRUE(until([&] { return practice.bid().has_value(); }));
    ASSERT_EQ(practice.feeRate(), std::nullopt) << "still looking";
    EXPECT_EQ(practice.feeLine(), QStringLiteral("Checking…"));
    // A quote is already there without the fee: showing an estimate and allowing the sale are
    // separate rules, and only the second waits.
    EXPECT_TRUE(practice.quote());
    EXPECT_FALSE(practice.canSell());

    state->setSelling(request("will-it-rain", false));
    ondrika::SellPanel real(*state, *state->selling());
    ASSERT_TRUE(real.real());
    ASSERT_TRUE(until([&] { return real.bid().has_value(); }));
    ASSERT_EQ(real.feeRate(), std::nullopt);
    // A real sale counts an unknown fee as 0, where practice takes 0.1 once its lookup has failed.
    // It therefore has no reason to wait for the answer.
    EXPECT_EQ(real.feeRateUsed(), 0.0);
    EXPECT_TRUE(real.canSell());

    // The release has to come before either settle, because both panels keep reading until their
    // held lookups are answered.
    fees->release();
    settle(practice);
    settle(real);
    EXPECT_TRUE(practice.canSell()) << "the fee is known now";
}

TEST_F(SellPanel, ARealSaleWaitsWhileTheSellingGateIsClosed) {
    holdReal(20);
    connectAndLocate();
    setSettings([](AppSettings& s) { s.realTradeAcknowledged = true; });
    // The balance is in millionths of a share: 20000000 stands for the 20 shares held above.
    world.clob().setBalanceReply(FakeReply::json(R"({"balance":"20000000","allowances":{}})"));
    world.clob().setOrderReply(FakeReply::json(fixtureText("clob/order_matched.json")));
    // In each case the flag open says whether the gate should let a sale through once the case's
    // setting and place are applied.
    struct Case {
        const char* name;
        bool realOrders;
        Geoblock::Status geo;
        bool open;
    };
    const Case cases[] = {
        {"real orders switched off", false, Geoblock::Status::allowed("PT"), false},
        {"a place that takes no orders at all", true, Geoblock::Status::blocked("CU"), false},
        {"a place that only lets positions close", true, Geoblock::Status::blocked("US"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each panel opens while selling is still allowed, and the gate changes under it
        // afterwards. The checks therefore cover a panel that has to follow the state, not just
        // one that reads it at the start.
        const auto panel = open(request(std::nullopt, false));
        ASSERT_TRUE(panel->real());
        ASSERT_TRUE(panel->canSell());
        setSettings([&c](AppSettings& s) { s.realTrading = c.realOrders; });
        state->setGeo(c.geo);
        EXPECT_EQ(panel->canSell(), c.open);
        // sellGate() is dereferenced only in the branch for a closed gate, where it must hold a
        // sentence. The panel has to show that very sentence, and nothing at all when the gate is
        // open.
        EXPECT_EQ(panel->gateText(), c.open ? QString() : QString::fromStdString(*state->sellGate()));
        const std::size_t orders = count("/order");
        // Pressed even where canSell() is false: sell() must refuse by itself, leaving the order
        // count unchanged and the phase idle, rather than rely on a disabled button.
        panel->sell();
        settle(*panel);
        EXPECT_EQ(count("/order"), orders + (c.open ? 1 : 0));
        EXPECT_EQ(panel->phase(), c.open ? ondrika::SellPanel::Phase::done : ondrika::SellPanel::Phase::idle);
        // Puts the switch and the place back, so that the next case again starts from a panel that
        // can sell.
        setSettings([](AppSettings& s) { s.realTrading = true; });
        run(state->checkGeo(true));
    }
    pass(3);
    run(state->settleTradingRefreshes());
}

TEST_F(SellPanel, PresetsAreFractionsOfTheHoldingFlooredToHundredths) {
    // The third decimal matters: 7.255 floors to 7.25, while its half, 3.6275, floors to 3.62
    // where rounding to the nearest hundredth would give 3.63. Flooring keeps every preset within
    // what is held.
    holdPractice(7.255);
    const auto panel = open(request(std::nullopt, true));
    EXPECT_EQ(panel->heldText(), QStringLiteral("You hold 7.25"));
    EXPECT_EQ(panel->sharesText(), QStringLiteral("7.25")) << "everything held to start";
    EXPECT_EQ(panel->presets(), (QStringList{QStringLiteral("25%"), QStringLiteral("50%"), QStringLiteral("100%")}));
    const std::pair<int, const char*> cases[] = {{0, "1.81"}, {1, "3.62"}, {2, "7.25"}};
    for (const auto& [index, text] : cases) {
        panel->choosePreset(index);
        EXPECT_EQ(panel->sharesText(), QString::fromUtf8(text));
    }
    // The grouping comma is accepted, so this reads as 1000 and not as 1 or as no number. It is a
    // valid entry that fails only against the holding, which is why there is a problem to show.
    panel->setSharesText(QStringLiteral("1,000"));
    EXPECT_EQ(panel->sharesEntered(), 1000);
    ASSERT_TRUE(panel->problem());
    EXPECT_EQ(panel->problemText(), QStringLiteral("You hold 7.25 shares."));
    // Text that is no number gives no share count, and with that no quote and no sale.
    panel->setSharesText(QStringLiteral("lots"));
    EXPECT_EQ(panel->sharesEntered(), std::nullopt);
    EXPECT_EQ(panel->quote(), std::nullopt);
    EXPECT_FALSE(panel->canSell());
}

TEST_F(SellPanel, AllIsWhatTheHoldingReadsSoNoShareIsLeftUnseen) {
    // A holding with more than two decimals: the venue takes hundredths, so "all" is the holding
    // floored, and the panel must not say the user holds more than "all" sells.
    holdPractice(16.9487);
    const auto panel = open(request(std::nullopt, true));
    EXPECT_EQ(panel->sharesText(), QStringLiteral("16.94"));
    EXPECT_EQ(panel->heldText(), QStringLiteral("You hold 16.94"));
    // One hundredth above the floored holding is already refused, and the message names the same
    // 16.94 as the other two texts.
    panel->setSharesText(QStringLiteral("16.95"));
    ASSERT_TRUE(panel->problem());
    EXPECT_EQ(panel->problemText(), QStringLiteral("You hold 16.94 shares."));
}

TEST_F(SellPanel, TheBestBidReadsInCentsByTheTradingPanelsRule) {
    holdPractice(20);
    // The price is shown to a tenth of a cent, and a zero tenth is dropped: 0.555 gives 55.5¢,
    // while 0.5501 is 55.01¢ and reads as 55¢.
    const std::pair<double, const char*> cases[] = {{0.55, "55¢ a share"}, {0.555, "55.5¢ a share"},
                                                    {0.5501, "55¢ a share"}};
    for (const auto& [bid, text] : cases) {
        SCOPED_TRACE(text);
        // The book is set before each panel opens, as the panel reads it then. The ask of 0.6
        // stays above every bid in the table.
        world.clob().setBook(yesToken, book(0.6, bid));
        const auto panel = open(request(std::nullopt, true));
        EXPECT_EQ(panel->bidNow(), QString::fromUtf8(text));
    }
}

TEST_F(SellPanel, AFailedReadSaysSoAndOffersAnotherTryAndNoBuyerOnlyFollowsAnEmptyBook) {
    holdPractice(20);
    world.clob().server().setReply("/book", FakeReply::json(R"({"error":"busy"})", 500));
    const auto panel = open(request(std::nullopt, true));
    EXPECT_EQ(panel->bidNow(), QStringLiteral("Couldn't load the live price"));
    EXPECT_TRUE(panel->priceFailed());
    // A failed read and an empty book both leave the panel without a bid, but only the second says
    // anything about buyers. Here the sale is blocked with no problem named, and the failure shows
    // in the price line instead.
    EXPECT_EQ(panel->problem(), std::nullopt) << "nothing is known of the buyers";
    EXPECT_EQ(panel->problemText(), QString());
    EXPECT_FALSE(panel->canSell());

    // This answer succeeds and holds an ask but no bid, which sets "no one is buying" apart from
    // "couldn't load".
    world.clob().server().setReply("/book", FakeReply::json(book(0.6, std::nullopt).dump()));
    const std::size_t before = world.clob().server().requests("/book").size();
    panel->retryPrice();
    settle(*panel);
    EXPECT_EQ(world.clob().server().requests("/book").size(), before + 1) << "read again at once";
    EXPECT_FALSE(panel->priceFailed());
    EXPECT_EQ(panel->bidNow(), QStringLiteral("None")) << "read, and no bid in it";
    EXPECT_EQ(panel->problemText(), QStringLiteral("No one is buying this side right now."));
}

TEST_F(SellPanel, AModeSwitchResetsTheSharesAndClearsAFailure) {
    // The two holdings differ on purpose of the checks: 3.00 and 12.50 tell which mode the share
    // field was filled from.
    holdPractice(3);
    holdReal(12.5);
    connectAndLocate();
    setSettings([](AppSettings& s) { s.realTradeAcknowledged = true; });
    world.clob().setBalanceReply(FakeReply::json(R"({"balance":"12500000","allowances":{}})"));
    world.clob().setOrderReply(FakeReply::json(R"({"success":false,"errorMsg":"market is closed"})", 400));
    const auto panel = open(request(std::nullopt, false));
    ASSERT_TRUE(panel->real());
    EXPECT_EQ(panel->sharesText(), QStringLiteral("12.50"));
    // An entry that matches neither holding, so a field left alone by the mode switch would still
    // read 6 and fail both checks below.
    panel->setSharesText(QStringLiteral("6"));
    panel->sell();
    settle(*panel);
    ASSERT_EQ(panel->phase(), ondrika::SellPanel::Phase::failed);
    EXPECT_FALSE(panel->failureText().isEmpty());
    EXPECT_TRUE(panel->canSell()) << "a failure may be tried again";

    panel->setReal(false);
    EXPECT_EQ(panel->phase(), ondrika::SellPanel::Phase::idle);
    EXPECT_EQ(panel->failureText(), QString());
    EXPECT_EQ(panel->sharesText(), QStringLiteral("3.00"));
    // Going back fills in the full real holding again, not the 6 typed before the first switch.
    panel->setReal(true);
    EXPECT_EQ(panel->sharesText(), QStringLiteral("12.50"));
    pass(3);
    run(state->settleTradingRefreshes());
}

TEST_F(SellPanel, TheApprovalLinkShowsOnlyForTheApprovalSentence) {
    holdReal(20);
    connectAndLocate();
    setSettings([](AppSettings& s) { s.realTradeAcknowledged = true; });
    // The account holds all 20 on chain, so a balance refusal means the missing approval.
    world.clob().setBalanceReply(FakeReply::json(R"({"balance":"20000000","allowances":{}})"));
    struct Case {
        const char* error;
        bool link;
    };
    const Case cases[] = {{"not enough balance / allowance", true}, {"market is closed", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        // Both errors arrive with the same status and shape and differ only in their message, so
        // the message alone decides whether the link shows.
        world.clob().setOrderReply(FakeReply::json(Json{{"success", false}, {"errorMsg", c.error}}.dump(), 400));
        const auto panel = open(request(std::nullopt, false));
        panel->sell();
        settle(*panel);
        ASSERT_EQ(panel->phase(), ondrika::SellPanel::Phase::failed);
        EXPECT_EQ(panel->approvalLink(), c.link);
        // Compares two truths: the failure text must be the approval sentence when the link is
        // expected, and must be some other text when it isn't.
        EXPECT_EQ(panel->failureText() == QString::fromStdString(SellTicket::approvalHelp(state->endpoints())), c.link);
        // Each case here sends an order that is refused, so this runs inside the loop, before the
        // next case opens its panel.
        pass(3);
        run(state->settleTradingRefreshes());
    }
}

TEST_F(SellPanel, TwoSellCallsTogetherSellOnce) {
    holdPractice(10);
    const auto panel = open(request(std::nullopt, true));
    ASSERT_TRUE(panel->canSell());
    panel->sell();
    panel->sell();
    // There is no settle() between the presses and this check: a practice sale is finished when
    // sell() returns. The second press thus meets a panel that is already done.
    ASSERT_EQ(panel->phase(), ondrika::SellPanel::Phase::done);
    EXPECT_EQ(panel->doneTitle(), QStringLiteral("Practice sell filled"));
    EXPECT_NEAR(state->ledger().held(yesToken), 0, 1e-9);
    // 10 shares at 50¢ less a tenth's fee of 2.5¢ a share: $4.75 back.
    EXPECT_EQ(panel->doneDetail(), QStringLiteral("Sold 10.00 Yes shares at 50¢, $4.75 of pretend money back after the "
                                                  "fee. Nothing was sent to Polymarket."));

    holdReal(10);
    connectAndLocate();
    setSettings([](AppSettings& s) { s.realTradeAcknowledged = true; });
    world.clob().setBalanceReply(FakeReply::json(R"({"balance":"10000000","allowances":{}})"));
    // makingAmount is the shares given and takingAmount the dollars received, so the result below
    // reads $4.90 for 10 shares. The 49¢ in it is the lowest price accepted, a cent under the 50¢
    // bid.
    world.clob().setOrderReply(FakeReply::json(
        R"({"success":true,"orderID":"0x2","status":"matched","makingAmount":"10","takingAmount":"4.9","errorMsg":""})"));
    const auto real = open(request(std::nullopt, false));
    ASSERT_TRUE(real->canSell());
    // The order waits at the exchange while the second press comes.
    const auto orders = holdOrders();
    real->sell();
    EXPECT_EQ(real->sellLabel(), QStringLiteral("Selling…"));
    // The second press must come after the order has reached the exchange; pressed sooner, it
    // would not test the wait for an answer.
    ASSERT_TRUE(until([&] { return orders->kept() == 1; }));
    real->sell();
    EXPECT_TRUE(real->placing());
    orders->release();
    settle(*real);
    EXPECT_EQ(count("/order"), 1u);
    EXPECT_EQ(real->doneTitle(), QStringLiteral("Sold"));
    EXPECT_EQ(real->doneDetail(),
              QStringLiteral("Sold 10.00 Yes shares for $4.90, at 49¢ or better. Any fee comes out of that."));
    pass(3);
    run(state->settleTradingRefreshes());
}

TEST_F(SellPanel, RealAnswersReadAsSoldPartlySoldNotSoldOrPlaced) {
    // A quote filled in by hand is enough, since realResult turns an outcome into texts without a
    // panel being open. The floor of 0.49 is where "49¢ or better" in the sentences comes from.
    SellQuote quote;
    quote.bid = 0.5;
    quote.floor = 0.49;
    quote.shares = 10;
    quote.gross = 5;
    struct Case {
        OrderResult result;
        const char* title;
        bool ok;
        const char* detail;
    };
    // In each result the last two strings are the shares sold and the dollars received. An empty
    // dollar amount reads as placed; a "0" still reads as sold, with the $5.00 taken from the
    // quote. Selling 4 of the 10 asked for makes it partly sold, and "unmatched" is the one case
    // here that isn't ok.
    const Case cases[] = {
        {{true, "1", "matched", "", "10", ""}, "Placed", true, nullptr},
        {{true, "1", "matched", "", "10", "0"}, "Sold", true,
         "Sold 10.00 Yes shares for $5.00, at 49¢ or better. Any fee comes out of that."},
        {{true, "1", "matched", "", "4", "2"}, "Partly sold", true,
         "Sold 4.00 of 10.00 Yes shares for $2.00. The rest couldn't sell at 49¢ or better and was cancelled; you still "
         "hold it."},
        {{true, "1", "unmatched", "", "", ""}, "Not sold", false,
         "No one was buying at 49¢ or better, so nothing was sold. You still hold your shares."},
        {{true, "1", "delayed", "", "", ""}, "Placed", true,
         "Polymarket accepted the order and is matching it. Portfolio updates once it fills."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // outcome() is given the shares asked for as well, because a partial sale shows only by
        // comparison: 4 sold against 10 wanted.
        const auto done = ondrika::SellPanel::realResult(SellTicket::outcome(c.result, quote.shares), quote, "Yes", *state);
        EXPECT_EQ(done.title, c.title);
        EXPECT_EQ(done.ok, c.ok);
        // A null detail leaves the sentence unchecked for that case; title and ok are compared
        // regardless.
        if (c.detail) {
            EXPECT_EQ(done.detail, c.detail);
        }
    }
}

}  // namespace
}  // namespace ondrika::testing
