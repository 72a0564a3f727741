// The buy panel's controller on the fake world: set-up, the live book, the quote, its problems and
// the Buy button's rule, practice and real buys with their results, and an answer that comes after
// the panel has gone.
#include <memory>

#include <QtCore/QObject>

#include "app/presenters/trading/buy_panel.h"
#include "app/presenters/trading/panels_world.h"

namespace ondrika::testing {
namespace {

// The fixture bears the same name as the controller it tests, so the tests must write
// ondrika::BuyPanel for the controller; a bare BuyPanel here means this class.
class BuyPanel : public PanelsWorld {
protected:
    BuyRequest request(Market market, std::int64_t side = 0) {
        BuyRequest request;
        // Counts up within a test, so panels opened one after another get the ids buy-1, buy-2 and
        // so on.
        request.id = "buy-" + std::to_string(++opened_);
        request.market = std::move(market);
        request.side = side;
        return request;
    }
    std::unique_ptr<ondrika::BuyPanel> open(BuyRequest request) {
        // Must come before the next line, which moves the request away. The state then names the
        // request as the one being bought before its panel exists.
        state->setBuying(request);
        auto panel = std::make_unique<ondrika::BuyPanel>(*state, std::move(request));
        // EXPECT and not ASSERT, because a gtest ASSERT returns without a value and can't stand in
        // a function that returns one.
        EXPECT_TRUE(until([&] { return !panel->reading(); }));
        return panel;
    }
    // Waits out both a read of the book and an order under way; open() waits for the read only.
    void settle(const ondrika::BuyPanel& panel) {
        EXPECT_TRUE(until([&] { return !panel.reading() && !panel.placing(); }));
    }
    std::size_t bookReads() { return count("/book"); }

    int opened_ = 0;
};

TEST_F(BuyPanel, TheStartingAskComesFromTheMarketRecordBySide) {
    Market three = twoWay();
    // With a third outcome, side 1 is no longer the plain opposite of side 0, so one less the bid
    // says nothing about it and its own price, 0.56, is expected.
    three.outcomes.push_back({"Maybe", 0.2, std::nullopt});
    Market noAsk = twoWay(std::nullopt, std::nullopt);
    Market none = twoWay();
    none.outcomes.clear();
    none.bestAsk.reset();
    struct Case {
        const char* name;
        Market market;
        std::int64_t side;
        std::optional<double> ask;
    };
    const Case cases[] = {
        {"side 1 of two outcomes: one less the best bid", twoWay(0.42, 0.45), 1, 0.58},
        {"side 1 of three outcomes: its own price", three, 1, 0.56},
        {"side 0: the best ask", twoWay(0.42, 0.45), 0, 0.45},
        {"side 0 without a best ask: the first outcome's price", noAsk, 0, 0.44},
        {"a side past the outcomes", twoWay(), 5, std::nullopt},
        {"no outcomes", none, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The panel itself opens on side 0 in every case. The side under test goes to startAsk as
        // an argument, so 5 is never the panel's own side.
        ondrika::BuyPanel panel(*state, request(c.market, 0));
        const auto ask = panel.startAsk(c.side);
        // Stops the case on a mismatch, so that *c.ask below is read only when it holds a value.
        ASSERT_EQ(ask.has_value(), c.ask.has_value());
        if (ask) {
            // 1 - 0.42 isn't exactly 0.58 in floating point, hence the tolerance.
            EXPECT_NEAR(*ask, *c.ask, 1e-12);
        }
        // Building a panel can start a read; it is waited out here, before the panel goes at the
        // end of the round.
        settle(panel);
    }
}

TEST_F(BuyPanel, AMarketWithoutOutcomesHasNoOrderBookAndReadsNone) {
    Market none = twoWay();
    none.outcomes.clear();
    none.bestAsk.reset();
    const auto panel = open(request(none));
    EXPECT_EQ(panel->priceError(), "No order book for this market");
    EXPECT_EQ(panel->priceNow(), QStringLiteral("No order book for this market"));
    EXPECT_EQ(panel->ask(), std::nullopt);
    // With no outcome to take a name from, the panel falls back to "Yes".
    EXPECT_EQ(panel->outcomeName(), "Yes");
    // Time for three of the loop's 4 s rounds, so the zero below covers the loop as well as the
    // opening.
    pass(12);
    EXPECT_EQ(bookReads(), 0u);
}

TEST_F(BuyPanel, TheAmountStartsAtTheWholeLimitUpToTen) {
    // The limit loses its cents and is held to 10: 5.5 gives 5, and 250 gives 10.
    const std::pair<double, const char*> cases[] = {{5.5, "5"}, {250, "10"}, {10, "10"}, {7, "7"}};
    for (const auto& [limit, text] : cases) {
        SCOPED_TRACE(limit);
        // Set before opening, because the starting amount is taken from the limit as the panel
        // opens. The limit = limit capture is there since C++17 lambdas can't capture a structured
        // binding by its bare name.
        setSettings([limit = limit](AppSettings& s) { s.maxTradeUSD = limit; });
        const auto panel = open(request(twoWay()));
        EXPECT_EQ(panel->amountText(), QString::fromUtf8(text));
    }
}

TEST_F(BuyPanel, AmountsReadWithTheLocalesSeparatorsAndTextThatIsNoNumberIsNoAmount) {
    struct Case {
        QLocale locale;
        const char* text;
        std::optional<double> amount;
    };
    // The same marks mean opposite things in the two locales: "1,250" is 1250 in the first, and
    // "1.250" is 1250 in the second.
    const QLocale us(QLocale::English, QLocale::UnitedStates), de(QLocale::German, QLocale::Germany);
    const Case cases[] = {
        {us, "$1,250", 1250}, {us, "12.5", 12.5}, {us, " $10 ", 10}, {us, "0", 0},
        {us, "ten", std::nullopt}, {us, "", std::nullopt}, {us, "$", std::nullopt},
        {de, "12,5", 12.5}, {de, "1.250", 1250}, {de, "12,5 $", 12.5}, {de, "abc", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString() + " " + c.text);
        AppState::Options options = harness.options(world.endpoints(), world.http());
        options.locale = c.locale;
        // The locale is an option given when the state is built, so each case needs a state of its
        // own. The panel is then built directly, since open() would put it on the fixture's state.
        AppState local(std::move(options));
        BuyRequest none = request(twoWay());
        none.market.outcomes = {{"Yes", 0.44, std::nullopt}, {"No", 0.56, std::nullopt}};
        ondrika::BuyPanel panel(local, none);
        panel.setAmountText(QString::fromUtf8(c.text));
        // Compares optionals: "0" is an amount of zero, while "ten" and "" are no amount at all.
        EXPECT_EQ(panel.amount(), c.amount);
        // No amount above 0: no quote, nothing to buy, and no problem line but a missing seller.
        if (!c.amount || *c.amount <= 0) {
            EXPECT_EQ(panel.quote(), std::nullopt);
            EXPECT_FALSE(panel.canBuy());
            EXPECT_EQ(panel.problemText(), QString());
        }
    }
}

TEST_F(BuyPanel, AnAmountThatIsNoNumberOrBelowZeroSaysWhyUnderTheField) {
    struct Case {
        const char* text;
        bool shares;
        const char* hint;
    };
    const char* const notANumber = "Type the amount as a number, such as 25.";
    // The text counts as a whole, so "12abc" is no number although it starts with one, and the
    // minus is seen behind a dollar sign. A field with nothing but blanks or "$" is taken as empty
    // and gets no hint.
    const Case cases[] = {
        {"ten", false, notANumber},
        {"12abc", false, notANumber},
        {"ten", true, "Type the number of shares as a number, such as 25."},
        {"-5", false, "The amount can't be below zero."},
        {"$-5", false, "The amount can't be below zero."},
        {"-5", true, "The number of shares can't be below zero."},
        {"", false, ""},
        {" $ ", false, ""},
        {"0", false, ""},
        {"12.5", false, ""},
        {"12.5", true, ""},
    };
    auto panel = open(request(twoWay()));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.shares ? " shares" : " dollars"));
        // One panel serves all the cases, so both the mode and the text are set each time; the
        // hint's wording depends on the two together.
        panel->setShareMode(c.shares);
        panel->setAmountText(QString::fromUtf8(c.text));
        EXPECT_EQ(panel->amountHint(), QString::fromUtf8(c.hint));
        // Checked one way only: a hint means no buying, but no hint doesn't mean buying is
        // possible, as "0" shows.
        if (*c.hint != '\0') {
            EXPECT_FALSE(panel->canBuy());
        }
    }
}

TEST_F(BuyPanel, TheAnalysisCapHoldsOnlyOnThePickedSide) {
    BuyRequest picked = request(twoWay(0.42, 0.72));
    // Without a rate the fee counts as 0.1, which is the rate in the sums below.
    picked.market.takerFeeRate.reset();
    picked.pickSide = 0;
    picked.fair = std::vector<double>{0.7, 0.3};
    // The live ask of 0.72 lies above the cap of 0.67, which is what brings up the aboveCap
    // problem.
    world.clob().setBook(yesToken, book(0.72, 0.7));
    const auto panel = open(picked);
    // 0.67 + 0.33 x 0.67 x 0.1 = 0.6921 is under the fair 0.7; 0.68 + 0.32 x 0.68 x 0.1 = 0.7018 is not.
    ASSERT_TRUE(panel->analysisCap());
    EXPECT_NEAR(*panel->analysisCap(), 0.67, 1e-12);
    EXPECT_EQ(panel->capLabel(), QStringLiteral("Cap at the analysis's max, 67¢"));
    ASSERT_TRUE(panel->problem());
    EXPECT_EQ(panel->problem()->kind, BuyProblem::Kind::aboveCap);
    panel->setCapOn(false);
    EXPECT_EQ(panel->problem(), std::nullopt) << "the cap switched off plays no part";
    panel->setCapOn(true);

    // Side 1 has a fair value too, 0.3, but it isn't the picked side, so no cap comes from it.
    panel->chooseSide(1);
    settle(*panel);
    EXPECT_EQ(panel->analysisCap(), std::nullopt);
    EXPECT_FALSE(panel->capShown());
    EXPECT_EQ(panel->problem(), std::nullopt);

    BuyRequest shortFair = request(twoWay());
    shortFair.pickSide = 1;
    shortFair.side = 1;
    // One value only, for side 0. Side 1 is both picked and chosen, so the missing value is the
    // one thing that can take the cap away.
    shortFair.fair = std::vector<double>{0.7};
    EXPECT_EQ(open(shortFair)->analysisCap(), std::nullopt) << "no fair value for the side";
}

TEST_F(BuyPanel, TheFeeLineFollowsTheMarketsRateAndAMissingRateCountsAsATenth) {
    struct Case {
        // Missing and 0 are different cases: missing is counted as 0.1, while 0 is a known rate
        // and means no fee.
        std::optional<double> rate;
        double used;
        const char* text;
    };
    // Ask 0.52 of the standard book: (1 - 0.52) x rate x 0.52 a share.
    const Case cases[] = {
        {std::nullopt, 0.1, "Couldn't confirm it: up to 2.50¢ a share counted"},
        {0.02, 0.02, "0.50¢ a share"},
        {0, 0, "None on this market"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        BuyRequest asked = request(twoWay());
        asked.market.takerFeeRate = c.rate;
        const auto panel = open(asked);
        EXPECT_EQ(panel->feeRateUsed(), c.used);
        ASSERT_TRUE(panel->quote());
        // The quote has to reckon with the same rate as the fee line, or the two would disagree on
        // screen.
        EXPECT_EQ(panel->quote()->feeRate, c.used);
        // At 0.1 the sum is 0.48 x 0.1 x 0.52 = 0.02496, shown as 2.50¢; at 0.02 it is 0.004992,
        // shown as 0.50¢.
        EXPECT_EQ(panel->feeText(), QString::fromUtf8(c.text));
        // The price leaves the fee out, so it is the same at each rate.
        EXPECT_EQ(panel->priceNow(), QStringLiteral("52¢ a share"));
    }
}

TEST_F(BuyPanel, TheLastModeIsKeptOnlyWhileRealMoneyIsThere) {
    // The saved choice alone isn't enough: without an account the panel opens in practice mode,
    // and the same setting takes effect once the account is connected.
    setSettings([](AppSettings& s) { s.buyReal = true; });
    EXPECT_FALSE(open(request(twoWay()))->real()) << "no account";
    connectAndLocate();
    const auto panel = open(request(twoWay()));
    EXPECT_TRUE(panel->real());
    panel->setReal(false);
    EXPECT_FALSE(state->settings().buyReal) << "the choice is the next panel's";
    EXPECT_FALSE(open(request(twoWay()))->real());
}

TEST_F(BuyPanel, MaxIsThePracticeCashOrTheSmallerOfBalanceAndLimit) {
    const auto practice = open(request(twoWay()));
    practice->chooseMax();
    EXPECT_EQ(practice->amountText(), QStringLiteral("1000.00"));

    connectAndLocate();
    state->setTradingBalance(std::nullopt);
    const auto real = open(request(twoWay()));
    real->setReal(true);
    // Cleared once more just before chooseMax, so that the case has no balance whatever opening
    // the panel or switching to real has filled in.
    state->setTradingBalance(std::nullopt);
    real->chooseMax();
    EXPECT_EQ(real->amountText(), QStringLiteral("100.00")) << "before the balance is read: the limit";
    state->setTradingBalance(42.5);
    real->chooseMax();
    // The smaller of 42.5 and the limit of 100, written with two decimals.
    EXPECT_EQ(real->amountText(), QStringLiteral("42.50"));
    state->setTradingBalance(500);
    real->chooseMax();
    EXPECT_EQ(real->amountText(), QStringLiteral("100.00")) << "a balance over the limit: the limit";
    // The argument is a place among the presets, not an amount: 1 stands for 25.
    real->choosePreset(1);
    EXPECT_EQ(real->amountText(), QStringLiteral("25"));
}

TEST_F(BuyPanel, TheLimitStepsByTenAndStaysWithinTenAndTenThousand) {
    struct Case {
        double limit;
        int steps;
        double stepped;
    };
    // A step is 10 dollars and the result is held to the range: 10 - 10 would be 0 and stays 10,
    // and 10,000 + 10 stays 10,000.
    const Case cases[] = {{100, 1, 110}, {100, -1, 90}, {20, -1, 10}, {10, -1, 10}, {10'000, 1, 10'000}};
    const auto panel = open(request(twoWay()));
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.limit << " by " << c.steps);
        // The limit changes under an open panel, so stepLimit has to start from the setting as it
        // is now, not from the value at opening.
        setSettings([limit = c.limit](AppSettings& s) { s.maxTradeUSD = limit; });
        panel->stepLimit(c.steps);
        EXPECT_EQ(state->settings().maxTradeUSD, c.stepped);
    }
}

TEST_F(BuyPanel, BuyWaitsUnderTheModesMoneyLimitAndSaysWhichOne) {
    // The exchange counts money in millionths of a dollar: 500000000 is the 500 asserted below.
    world.clob().setBalanceReply(FakeReply::json(R"({"balance":"500000000","allowances":{}})"));
    connectAndLocate();
    setSettings([](AppSettings& s) {
        // Acknowledged beforehand, so that a refusal below comes from the money limits and not
        // from the notice.
        s.realTradeAcknowledged = true;
        s.maxTradeUSD = 100;
    });
    struct Case {
        const char* name;
        bool real;
        const char* amount;
        bool canBuy;
        const char* problem;
    };
    const Case cases[] = {
        {"real money over the per-trade limit", true, "150", false, "That's over your $100 per-trade limit."},
        {"real money within the limit and the balance", true, "90", true, ""},
        {"practice money over the practice cash", false, "5000", false, "You have $1,000.00 of practice money left."},
        {"practice money over the per-trade limit", false, "150", true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto panel = open(request(twoWay()));
        panel->setReal(c.real);
        settle(*panel);
        // 500 covers the 150 of the first case, so the per-trade limit is the only thing that can
        // refuse it.
        ASSERT_EQ(state->tradingBalance(), 500);
        panel->setAmountText(QString::fromUtf8(c.amount));
        // An amount over the limit still gets a quote; it is the Buy button that is held back.
        ASSERT_TRUE(panel->quote());
        EXPECT_EQ(panel->canBuy(), c.canBuy);
        EXPECT_EQ(panel->problemText(), QString::fromUtf8(c.problem));
    }
}

TEST_F(BuyPanel, RealBuyingNeedsTheGateTheAcknowledgementAndNoOpenOrderInThatOrder) {
    connectAndLocate();
    // Well above the starting amount, so the balance is no reason for a refusal in this test.
    state->setTradingBalance(500);
    const auto panel = open(request(twoWay()));
    panel->setReal(true);
    settle(*panel);
    ASSERT_TRUE(panel->quote());
    EXPECT_TRUE(panel->noticeShown());
    EXPECT_FALSE(panel->canBuy()) << "the first real order is not acknowledged";
    panel->setAck(true);
    EXPECT_TRUE(panel->canBuy());

    // Ninety seconds ahead on the test's clock, which isn't moved on in between, so the order
    // stays uncertain until the state is cleared.
    state->setOrderUncertainUntil(clock.now() + std::chrono::seconds(90));
    EXPECT_FALSE(panel->canBuy()) << "an earlier order's fate is open";
    // Cleared before the next condition is set, so each refusal has a single cause.
    state->setOrderUncertainUntil(std::nullopt);

    setSettings([](AppSettings& s) { s.realTrading = false; });
    EXPECT_FALSE(panel->canBuy());
    // The panel passes on the state's own sentence. The dereference relies on real trading being
    // off here, which gives realGate a value.
    EXPECT_EQ(panel->gateText(), QString::fromStdString(*state->realGate()));
    EXPECT_FALSE(panel->noticeShown()) << "the gate line stands in for the notice";
    setSettings([](AppSettings& s) {
        s.realTrading = true;
        s.realTradeAcknowledged = true;
    });
    // The saved acknowledgement outweighs the panel's own tick, so taking the tick away changes
    // nothing.
    panel->setAck(false);
    EXPECT_TRUE(panel->canBuy()) << "once acknowledged, always";

    panel->setReal(false);
    state->setOrderUncertainUntil(clock.now() + std::chrono::seconds(90));
    EXPECT_TRUE(panel->canBuy()) << "practice needs none of it";
}

TEST_F(BuyPanel, ARealBuyReachesTheExchangeAsOneSignedOrderAndShowsItsResult) {
    world.clob().setBalanceReply(FakeReply::json(R"({"balance":"500000000","allowances":{}})"));
    connectAndLocate();
    world.clob().setOrderReply(FakeReply::json(fixtureText("clob/order_matched.json")));
    // $10 at 55¢ with a fee rate of 0.02 wants 18.01 shares; the exchange's 18.18 fill them.
    world.clob().setBook(yesToken, book(0.55, 0.5));
    // Starts unacknowledged, so the setting found true at the end comes from this buy, with the
    // tick below standing in for it until then.
    setSettings([](AppSettings& s) { s.realTradeAcknowledged = false; });
    const auto panel = open(request(twoWay()));
    panel->setReal(true);
    panel->setAck(true);
    settle(*panel);
    ASSERT_TRUE(panel->canBuy());
    // Copied before the buy, since the limit the order went out with is needed for the text
    // checked at the end.
    const BuyQuote quote = *panel->quote();
    // The order waits at the exchange while the test looks at the panel placing it.
    const auto orders = holdOrders();
    panel->buy();
    EXPECT_TRUE(panel->placing());
    EXPECT_EQ(panel->buyLabel(), QStringLiteral("Placing…"));
    // Waits until the order has reached the exchange, so the second press falls while the first is
    // surely under way.
    ASSERT_TRUE(until([&] { return orders->kept() == 1; }));
    panel->buy();  // a second press while placing sends nothing
    EXPECT_TRUE(panel->placing());
    orders->release();
    settle(*panel);
    // Counts what the exchange received: the second press would show here as a 2.
    EXPECT_EQ(count("/order"), 1u);
    EXPECT_TRUE(world.clob().refusals().empty()) << "signed by the account";
    const auto order = world.clob().server().requests("/order").at(0);
    EXPECT_EQ(order.method, "POST");
    EXPECT_EQ(Json::parse(order.body).at("order").at("tokenId"), yesToken);
    // 10 / (1 + 0.45 x 0.02) = 9.91 to the exchange, which adds the fee on top.
    EXPECT_EQ(Json::parse(order.body).at("order").at("makerAmount").get<std::string>(), "9910000")
        << "the spend, without the fee";
    ASSERT_EQ(panel->phase(), ondrika::BuyPanel::Phase::done);
    EXPECT_EQ(panel->doneTitle(), QStringLiteral("Filled"));
    EXPECT_EQ(panel->doneDetail(),
              QStringLiteral("Bought 18.18 Yes shares for $10.00 plus the fee, at %1 or better. Pays $18.18 if Yes wins.")
                  .arg(QString::fromStdString(BuyTicket::cents(quote.limit))));
    EXPECT_TRUE(state->settings().realTradeAcknowledged);
    // Each test that sends a real order ends with this pair, which runs the trading refreshes to
    // their end while the fixture's state is still there.
    pass(3);
    run(state->settleTradingRefreshes());
}

TEST_F(BuyPanel, NoBookIsReadWhilePlacingAndReadingResumesAfterTheAnswer) {
    world.clob().setBalanceReply(FakeReply::json(R"({"balance":"500000000","allowances":{}})"));
    connectAndLocate();
    setSettings([](AppSettings& s) { s.realTradeAcknowledged = true; });
    world.clob().setOrderReply(FakeReply::json(fixtureText("clob/order_matched.json")));
    const auto panel = open(request(twoWay()));
    panel->setReal(true);
    settle(*panel);
    // Taken after settling, so the reads made by opening and by the switch to real are not in the
    // counts below.
    const std::size_t before = bookReads();
    const auto orders = holdOrders();
    panel->buy();
    ASSERT_TRUE(panel->placing());
    ASSERT_TRUE(until([&] { return orders->kept() == 1; }));
    // Two of the loop's 4 s rounds go by while the order is held; a loop still running would add
    // reads to the count below.
    pass(4);
    pass(4);
    EXPECT_FALSE(panel->reading()) << "no read of the loop while placing";
    orders->release();
    settle(*panel);
    EXPECT_EQ(panel->phase(), ondrika::BuyPanel::Phase::done);
    EXPECT_EQ(bookReads(), before + 1) << "only the order's own read of the book, none of the loop's";
    pass(4);
    settle(*panel);
    EXPECT_EQ(bookReads(), before + 2) << "the loop reads again within 4 s";
    pass(3);
    run(state->settleTradingRefreshes());
}

TEST_F(BuyPanel, AReadOfTheEarlierSideThatLandsAfterASwitchIsDropped) {
    // Yes's book answers late, after No's.
    world.clob().server().setHandler("/book", [](const RecordedRequest& asked) {
        // One handler serves both sides and tells them apart by the token asked for; only the
        // answer for Yes is held back.
        const bool yes = asked.queryValue("token_id") == yesToken;
        FakeReply reply = FakeReply::json((yes ? book(0.31, 0.3) : book(0.66, 0.64)).dump());
        if (yes) reply.delay = std::chrono::milliseconds(500);
        return reply;
    });
    // Built by hand, because open() would wait for the read of Yes to end and there would be
    // nothing left to overtake.
    state->setBuying(request(twoWay()));
    ondrika::BuyPanel panel(*state, *state->buying());
    ASSERT_TRUE(panel.reading()) << "the first read, of Yes, is under way";
    panel.chooseSide(1);
    settle(panel);
    // Two reads: the one of Yes did go out, so it is its answer that must not reach the price.
    EXPECT_EQ(bookReads(), 2u);
    ASSERT_TRUE(panel.ask());
    EXPECT_NEAR(*panel.ask(), 0.66, 1e-12) << "No's price, never Yes's late one";
}

TEST_F(BuyPanel, AFailedFirstReadShowsWhyUntilAReadSucceedsAndLaterFailuresAreQuiet) {
    // Queued for one read only; the next read gets the standard book with its ask of 52¢.
    world.clob().server().enqueue("/book", FakeReply::json(R"({"error":"busy"})", 500));
    const auto panel = open(request(twoWay()));
    EXPECT_EQ(panel->priceNow(), QStringLiteral("45¢ a share")) << "the record's ask stays";
    EXPECT_EQ(panel->priceError(), "Couldn't load the live price");
    pass(4);
    settle(*panel);
    EXPECT_EQ(panel->priceError(), std::nullopt);
    EXPECT_EQ(panel->priceNow(), QStringLiteral("52¢ a share"));
    // The same failure after a good read: the last live price stays and no error line comes back.
    world.clob().server().enqueue("/book", FakeReply::json(R"({"error":"busy"})", 500));
    pass(4);
    settle(*panel);
    EXPECT_EQ(panel->priceError(), std::nullopt);
    EXPECT_EQ(panel->priceNow(), QStringLiteral("52¢ a share"));
    // A book without an ask is a read that worked, so it clears the price and gives a problem
    // line, not a loading error.
    world.clob().setBook(yesToken, book(std::nullopt, 0.5));
    pass(4);
    settle(*panel);
    EXPECT_EQ(panel->problemText(), QStringLiteral("No one is selling this side right now."));
    panel->setAmountText(QString());
    EXPECT_EQ(panel->problemText(), QStringLiteral("No one is selling this side right now.")) << "shown without an amount";
}

TEST_F(BuyPanel, TheAllInNoteSaysSameAsTheAnalysisOnlyAtTheAnalysedPrice) {
    struct Case {
        const char* name;
        bool fromAnalysis;
        // The analysed price is the record's ask, 0.45: 0.52 is up 7¢ and 0.405 is down 4.5¢.
        std::optional<double> liveAsk;  // none: the first read fails, the record's price stays
        const char* note;
    };
    const Case cases[] = {
        {"the live price is the analysed one", true, 0.45, "same as the analysis"},
        {"the price went up", true, 0.52, "up 7¢ since the analysis"},
        {"the price went down", true, 0.405, "down 4.5¢ since the analysis"},
        {"no live read: the analysed price", true, std::nullopt, "same as the analysis"},
        {"not opened from an analysis", false, 0.45, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.liveAsk) {
            world.clob().setBook(yesToken, book(*c.liveAsk, 0.4));
        } else {
            // The book of the case before, at 0.405, is still set. The queued failure answers
            // first and keeps that price out.
            world.clob().server().enqueue("/book", FakeReply::json(R"({"error":"busy"})", 500));
        }
        BuyRequest opened = request(twoWay(0.42, 0.45));
        if (c.fromAnalysis) {
            // These two fields are all that marks a request as coming from an analysis; the last
            // case leaves them unset.
            opened.pickSide = 0;
            opened.fair = std::vector<double>{0.6, 0.4};
        }
        const auto panel = open(opened);
        // The all-in price itself shows in each case; only the note beside it varies.
        ASSERT_FALSE(panel->allInText().isEmpty());
        EXPECT_EQ(panel->allInNote(), QString::fromUtf8(c.note));
    }
}

TEST_F(BuyPanel, RealAnswersReadAsPlacedPartlyFilledOrNotFilled) {
    BuyQuote quote;
    quote.limit = 0.53;
    quote.spend = 10;
    // The shares asked for, against which a fill is measured: 18 of 19.23 is 93.6 %, a partial
    // fill, while 19.04 is just over 99 % and counts as full.
    quote.shares = 19.23;
    struct Case {
        const char* name;
        // The last two fields are text: the dollars spent and the shares bought. Left empty on a
        // matched order, they give no fill to report, so it reads as placed.
        OrderResult result;
        const char* title;
        bool ok;
        const char* detail;
    };
    const Case cases[] = {
        {"delayed", {true, "1", "delayed", "", "", ""}, "Placed", true,
         "Polymarket accepted the order and is matching it. It shows in Portfolio once it fills."},
        {"live", {true, "1", "live", "", "", ""}, "Placed", true, nullptr},
        {"under 99 %", {true, "1", "matched", "", "9.5", "18"}, "Partly filled", true,
         "Bought 18.00 of 19.23 Yes shares for $9.50 plus the fee. The rest couldn't fill at 53¢ or better and was "
         "cancelled."},
        {"at 99 %", {true, "1", "matched", "", "9.98", "19.04"}, "Filled", true, nullptr},
        {"nothing filled", {true, "1", "", "", "0", "0"}, "Not filled", false,
         "No one was selling at 53¢ or better, so nothing was bought and nothing was charged."},
        {"matched without amounts", {true, "1", "matched", "", "", ""}, "Placed", true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Works in two steps without an open panel or an exchange: outcome() sets the answer
        // against the shares wanted, and realResult() puts it into words.
        const auto done = ondrika::BuyPanel::realResult(BuyTicket::outcome(c.result, quote.shares), quote, "Yes", *state);
        EXPECT_EQ(done.title, c.title);
        EXPECT_EQ(done.ok, c.ok);
        EXPECT_TRUE(done.real);
        // Null means the wording isn't checked for this case.
        if (c.detail) {
            EXPECT_EQ(done.detail, c.detail);
        }
    }
}

TEST_F(BuyPanel, BackAfterNotFilledKeepsTheFormAndDoneCloses) {
    world.clob().setBalanceReply(FakeReply::json(R"({"balance":"500000000","allowances":{}})"));
    connectAndLocate();
    setSettings([](AppSettings& s) { s.realTradeAcknowledged = true; });
    // The exchange accepts the order but reports zero on both sides, which reads as not filled
    // rather than as an error.
    world.clob().setOrderReply(FakeReply::json(
        R"({"success":true,"orderID":"0x1","status":"","makingAmount":"0","takingAmount":"0","errorMsg":""})"));
    const auto panel = open(request(twoWay()));
    panel->setReal(true);
    // Side 1 and an amount of 25 both differ from what the panel opened with, side 0 and 10, so a
    // form reset by back() would show.
    panel->chooseSide(1);
    panel->setAmountText(QStringLiteral("25"));
    settle(*panel);
    ASSERT_TRUE(panel->canBuy());
    panel->buy();
    settle(*panel);
    ASSERT_EQ(panel->doneTitle(), QStringLiteral("Not filled"));
    EXPECT_FALSE(panel->doneOk());
    panel->back();
    EXPECT_EQ(panel->phase(), ondrika::BuyPanel::Phase::idle);
    EXPECT_EQ(panel->amountText(), QStringLiteral("25"));
    EXPECT_EQ(panel->side(), 1);
    EXPECT_TRUE(panel->real());
    pass(3);
    run(state->settleTradingRefreshes());
}

TEST_F(BuyPanel, APracticeBuyBooksTheQuoteAndSaysWhatItBought) {
    const auto panel = open(request(twoWay()));
    ASSERT_TRUE(panel->canBuy());
    EXPECT_EQ(panel->buyLabel(), QStringLiteral("Practice buy Yes · $10.00"));
    // A practice buy is done when buy() returns, so nothing is waited for. The spend is cut to
    // cents before the shares are reckoned: 9.904 becomes 9.90, and 9.90 / 0.52 = 19.038 becomes
    // 19.03.
    panel->buy();
    ASSERT_EQ(panel->phase(), ondrika::BuyPanel::Phase::done);
    EXPECT_EQ(panel->doneTitle(), QStringLiteral("Practice buy filled"));
    // $10 at 52¢ with a fee rate of 0.02: spend 10 / (1 + 0.48 x 0.02) = 9.90, 19.03 shares.
    EXPECT_EQ(panel->doneDetail(),
              QStringLiteral("19.03 Yes shares at 52¢ (52.5¢ a share with the fee), $10.00 of pretend money. Pays "
                             "$19.03 if Yes wins. Nothing was sent to Polymarket."));
    // The whole amount typed leaves the practice cash, fee included: 1000 - 10 = 990.
    EXPECT_NEAR(state->ledger().cash, 990, 1e-9);
    EXPECT_EQ(count("/order"), 0u);
    // Does two things: it ends the buying and takes the app to the portfolio.
    panel->viewInPortfolio();
    EXPECT_FALSE(state->buying());
    EXPECT_EQ(state->route(), Route::portfolio());
}

TEST_F(BuyPanel, AnAnswerForAClosedPanelBecomesOneNotification) {
    world.clob().setBalanceReply(FakeReply::json(R"({"balance":"500000000","allowances":{}})"));
    connectAndLocate();
    setSettings([](AppSettings& s) { s.realTradeAcknowledged = true; });
    world.clob().setOrderReply(FakeReply::json(fixtureText("clob/order_matched.json")));
    world.clob().setBook(yesToken, book(0.55, 0.5));
    std::vector<std::pair<QString, QString>> told;
    // Listens on the state and not on the panel, because the panel is gone by the time the answer
    // comes.
    QObject::connect(state.get(), &AppState::notificationPosted,
                     [&](const QString& title, const QString& body) { told.emplace_back(title, body); });
    auto panel = open(request(twoWay()));
    panel->setReal(true);
    settle(*panel);
    // The answer comes only after the panel has closed.
    const auto orders = holdOrders();
    panel->buy();
    ASSERT_TRUE(panel->placing());
    // Closing clears the request in the state, and reset() then destroys the controller while its
    // order is still held.
    panel->close();
    panel.reset();
    EXPECT_FALSE(state->buying());
    orders->release();
    ASSERT_TRUE(until([&] { return !told.empty(); }));
    // Leaves time for a second notification to turn up, so the count of one means something.
    pass(1);
    EXPECT_EQ(told.size(), 1u);
    EXPECT_EQ(told.front().first, QStringLiteral("Filled"));
    EXPECT_TRUE(told.front().second.startsWith(QStringLiteral("Bought 18.18 Yes shares for $10.00")));
    // Closing the panel neither takes the order back nor sends it again.
    EXPECT_EQ(count("/order"), 1u);
    pass(3);
    run(state->settleTradingRefreshes());
}

}  // namespace
}  // namespace ondrika::testing
