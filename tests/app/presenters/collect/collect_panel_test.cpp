// The collect-winnings panel over the state and the real collector, on the fake world's chain and
// relayer; its rules as tables.
#include <QtCore/QCoreApplication>

#include "app/presenters/collect/collect_panel.h"
#include "app/state/collect_wording.h"
#include "core/collect/polygon_contracts.h"
#include "core/collect/redeem_positions.h"
#include "core/collect/redeem_wording.h"
#include "core/trading/eth_encoding.h"
#include "core/trading/polymarket_wallets.h"
#include "app/state/trading_fixture.h"

namespace ondrika::testing {
namespace {

// Condition ids are 32 bytes in hex: "0x" and 64 digits, here 62 repeated ones and two that
// differ. They go through hexBytes() for the chain, so a replacement must keep the length and use
// hex digits only.
const std::string kRainCondition = "0x" + std::string(62, 'a') + "c1";
const std::string kSnowCondition = "0x" + std::string(62, 'b') + "d2";
// Token ids are decimal strings because they can be far too large for a built-in integer;
// fromDecimal() turns them into the 256-bit form that the chain uses.
const std::string kRainYes = "71321045679252212594626385532706912750332728571942532289631379312455583992563";
const std::string kSnowYes = "123456789";

// One collectable position as the data service lists it: `shares` of Yes, each paying $1.
Json collectable(const std::string& wallet, const std::string& condition, const std::string& token,
                 const std::string& title, double shares) {
    // The size goes out as text and the current price as a number, so reading these positions
    // covers both forms. The opposite token is the same for every market, and only Yes, outcome 0,
    // is ever held.
    return {
        {"proxy_wallet", wallet},       {"condition_id", condition}, {"token_id", token},
        {"opposite_token_id", "42"},    {"outcome_index", 0},        {"outcome", "Yes"},
        {"title", title},               {"slug", "some-market"},     {"current_size", std::to_string(shares)},
        {"current_price", 1},           {"avg_price", "0.41"},       {"negative_risk", false},
        {"redeemable", true},           {"status", "REDEEMABLE"},
    };
}

// The fixture for panels over a real state and collector. A test usually connects an account,
// calls winningsOf() to make the data service and the chain agree on what was won, opens a
// prepared panel with openPanel(), and then sends. Collections run on the state and outlive a
// panel, so waiting for them goes through settleCollections(), followed by deliverPosted() for
// what Qt still has queued.
class CollectPanelTest : public TradingState {
protected:
    // The plain-key account connected, collecting on, winnings in the markets given, settled on chain.
    void winningsOf(const std::string& wallet, const std::vector<std::string>& conditions) {
        // Changed before the refresh below, which is expected to find the winnings with collecting
        // switched on.
        setSettings([](AppSettings& s) { s.collectWinnings = true; });
        std::vector<Json> positions;
        for (const std::string& condition : conditions) {
            // Any condition other than rain is treated as snow, so a third market needs its own
            // branch here.
            const bool rain = condition == kRainCondition;
            const std::string token = rain ? kRainYes : kSnowYes;
            positions.push_back(collectable(wallet, condition, token, rain ? "Will it rain?" : "Will it snow?",
                                            rain ? 10 : 2.5));
            // The chain counts shares in millionths: 10 shares are 10,000,000 and 2.5 are
            // 2,500,000. These must match the sizes listed above, since the same holding is
            // described twice.
            world.chain().setBalance(PolygonContracts::conditionalTokens, *UInt256Bytes::fromDecimal(token),
                                     rain ? 10'000'000 : 2'500'000);
            // A payout of {1, 0} over 1 gives Yes the full dollar per share and No nothing; this
            // is what makes the market settled on chain.
            world.chain().setPayouts(hexBytes(condition), {1, 0}, 1);
        }
        // Set once with the whole list after the loop, then read by the refresh. Everything the
        // refresh looks at has to be in place before it runs.
        world.polymarket().setPositions(positions);
        world.chain().setCollateral(42'500'000);
        run(state->refreshWinnings());
        // A failed ASSERT leaves only this helper, and the calling test goes on; the tests
        // therefore check the panel's phase themselves.
        ASSERT_EQ(state->winnings().size(), conditions.size());
    }
    // A Safe of the same signer, relaying through the fake relayer with its key.
    void becomeSafe() {
        // Call this before winningsOf(), and pass that the Safe's address. The Safe's address is
        // computed from the signer's, so a test can derive the same one from kAddress.
        setSettings([](AppSettings& s) {
            s.tradingAccountType = rawValue(SignatureType::gnosisSafe);
            s.tradingFunder = PolymarketWallets::safeWallet(kAddress);
        });
        state->setRelayerCredentials(FakeWorld::relayerCredentials());
    }
    // A panel for these markets, prepared.
    std::unique_ptr<CollectPanel> openPanel(const std::vector<std::string>& conditions) {
        // Comes first because the panel is given no markets itself: it takes the chosen ones from
        // the state when it starts.
        state->openCollect(conditions);
        auto panel = std::make_unique<CollectPanel>();
        panel->setState(state.get());
        panel->start();
        // Waits for the preparation to end, which is not the same as success: the phase may be
        // "ready" or "failed", so callers check it.
        run(panel->prepared());
        return panel;
    }
    // Runs several rounds because handling one posted event can post another. It is bounded, so it
    // cannot hang on a steady stream of events.
    static void deliverPosted() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
    // Sends and waits for the collection and its refreshes to end.
    void collectAndSettle(CollectPanel& panel) {
        // collect() only starts the sending and returns; the outcome reaches the panel after the
        // state has settled and the posted events are delivered.
        panel.collect();
        run(state->settleCollections());
        deliverPosted();
    }
    // A plan with nothing but a route and payouts of 1,000,000 units, $1.00 each, so the amount in
    // a button title equals the number of markets. Zero markets gives a plan that exists but holds
    // nothing.
    static RedeemPlan planOf(RedeemRoute route, int markets) {
        RedeemPlan plan;
        plan.route = route;
        for (int i = 0; i < markets; ++i) {
            RedeemItem item;
            item.payout = 1'000'000;
            plan.items.push_back(item);
        }
        return plan;
    }
};

// The gate is asked before anything is prepared. Without an account the panel stops there, and its
// only message is the sentence the state gives.
TEST_F(CollectPanelTest, WithoutAnAccountItFailsAtOnceOnTheGateAndBuildsNoCollector) {
    state->openCollect({kRainCondition});
    CollectPanel panel;
    panel.setState(state.get());
    panel.start();
    run(panel.prepared());
    const std::string gate = *state->redeemGate();
    EXPECT_EQ(panel.phase(), "failed");
    EXPECT_EQ(panel.messages(), QStringList{QString::fromStdString(gate)}) << "the gate's sentence, once";
    EXPECT_FALSE(panel.canCollect());
    EXPECT_EQ(panel.buttonTitle(), "Collect");
    // The empty logs of the chain and the relayer prove that no preparation was begun, which the
    // failed phase alone would not tell.
    EXPECT_TRUE(world.chain().methods().empty());
    EXPECT_TRUE(world.relayer().server().requests().empty());
}

TEST_F(CollectPanelTest, AnUnsettledLocationShowsThePlanUnderTheGateUntilItAnswersAllowed) {
    // The location is allowed while the winnings are loaded and is taken away only afterwards, so
    // the panel has something to plan for.
    connectAndLocate();
    winningsOf(kAddress, {kRainCondition});
    // One place that could not be determined and one that is refused. Neither fails the panel: the
    // plan is built and shown, and only sending is held back.
    const std::vector<Geoblock::Status> unsettled = {Geoblock::Status::unknown(), Geoblock::Status::blocked("CU")};
    for (const auto& place : unsettled) {
        SCOPED_TRACE(static_cast<int>(place.kind));
        // A check asked again cannot answer either.
        world.setGeoblock(FakeReply::text("down", 503));
        state->setGeo(place);
        state->geoCheckedAt = clock.now();
        const auto panel = openPanel({kRainCondition});
        ASSERT_TRUE(state->redeemGate());
        EXPECT_EQ(panel->phase(), "ready");
        EXPECT_TRUE(panel->hasPlan());
        EXPECT_EQ(panel->messages(), QStringList{QString::fromStdString(*state->redeemGate())});
        EXPECT_FALSE(panel->canCollect());
        EXPECT_FALSE(panel->buttonLit());

        int told = 0;
        // Connected once the panel is ready, so the count covers only what the new location
        // causes. At least one signal is required, since a view redraws on it; more than one does
        // no harm.
        QObject::connect(panel.get(), &CollectPanel::changed, [&] { ++told; });
        state->setGeo(Geoblock::Status::allowed("DE"));
        EXPECT_GE(told, 1);
        EXPECT_TRUE(panel->canCollect()) << "no new plan needed";
        EXPECT_TRUE(panel->messages().isEmpty());
    }
}

TEST_F(CollectPanelTest, OneMarketHasNoTotalRowAndTwoHaveIt) {
    connectAndLocate();
    // Both markets are winnings, but the first panel opens only one of them, so its single row
    // also shows that the panel keeps to the chosen markets.
    winningsOf(kAddress, {kRainCondition, kSnowCondition});
    const auto one = openPanel({kRainCondition});
    ASSERT_EQ(one->phase(), "ready");
    EXPECT_EQ(one->items().size(), 1);
    EXPECT_FALSE(one->showTotal());
    // 10 shares at $1 each make the $10.00.
    EXPECT_EQ(one->items().at(0).toMap().value("text").toString(),
              "Collect $10.00 from 'Will it rain?' into your Polymarket balance");

    const auto two = openPanel({kRainCondition, kSnowCondition});
    ASSERT_EQ(two->phase(), "ready");
    EXPECT_EQ(two->items().size(), 2);
    EXPECT_TRUE(two->showTotal());
    // 10 × $1 + 2.5 × $1 = $12.50.
    EXPECT_EQ(two->totalText(), "$12.50");
    EXPECT_EQ(two->buttonTitle(), "Collect $12.50");
    // A plain key sends its own transaction and pays the network fee in POL; the relayer route is
    // for the Safe.
    EXPECT_FALSE(two->gasless());
    EXPECT_EQ(two->routeLabel(), "Paid in POL");
}

// Each row changes one condition of an otherwise sendable plan. Sending needs the ready phase, no
// gate sentence, at least one market and a fee the account can pay.
TEST_F(CollectPanelTest, TheButtonFollowsThePhaseTheGateThePlanAndTheFee) {
    using CollectRules::Phase;
    const std::optional<std::string> noGate;
    const std::optional<std::string> gate = "Checking your location…";
    struct Case {
        const char* name;
        Phase phase;
        std::optional<std::string> gate;
        std::optional<RedeemPlan> plan;
        bool can;
        const char* title;
    };
    // pol() takes the fee first and the balance second, and a balance exactly equal to the fee is
    // enough. The title is decided apart from whether the button works: it names the amount as
    // long as the plan has one, falls back to "Collect" without, and changes to "Collecting…" only
    // while sending.
    const Case cases[] = {
        {"fee above the balance", Phase::ready, noGate, planOf(RedeemRoute::pol(0.02, 0.01), 1), false, "Collect $1.00"},
        {"fee equal to the balance", Phase::ready, noGate, planOf(RedeemRoute::pol(0.02, 0.02), 1), true, "Collect $1.00"},
        {"gasless", Phase::ready, noGate, planOf(RedeemRoute::gasless(), 2), true, "Collect $2.00"},
        {"a gate sentence", Phase::ready, gate, planOf(RedeemRoute::gasless(), 1), false, "Collect $1.00"},
        {"nothing to collect", Phase::ready, noGate, planOf(RedeemRoute::gasless(), 0), false, "Collect"},
        {"no plan", Phase::ready, noGate, std::nullopt, false, "Collect"},
        {"still loading", Phase::loading, noGate, planOf(RedeemRoute::gasless(), 1), false, "Collect $1.00"},
        {"sending", Phase::sending, noGate, planOf(RedeemRoute::gasless(), 1), false, "Collecting…"},
        {"failed", Phase::failed, noGate, planOf(RedeemRoute::gasless(), 1), false, "Collect $1.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CollectRules::canCollect(c.phase, c.gate, c.plan), c.can);
        EXPECT_EQ(CollectRules::buttonTitle(c.phase, c.plan), c.title);
    }
    // The same comparison that blocks the button, 0.02 owed against 0.01 held, asked of the plan
    // directly.
    EXPECT_FALSE(planOf(RedeemRoute::pol(0.02, 0.01), 1).canPay()) << "the route text turns red";
}

TEST_F(CollectPanelTest, StepsAndTheLinkFollowTheirRules) {
    struct StepCase {
        std::optional<RedeemStage> stage;
        int position;
        std::vector<std::string> states;
    };
    // Steps before the position are done, the one at it is active, and those after are still to
    // do. The last position is the exception: once confirmed, step 3 is done at once and is never
    // active. No stage yet looks the same as checking, so the list has an active step from the
    // start.
    const StepCase steps[] = {
        {std::nullopt, 0, {"active", "todo", "todo", "todo"}},
        {RedeemStage::checking(), 0, {"active", "todo", "todo", "todo"}},
        {RedeemStage::signing(), 1, {"done", "active", "todo", "todo"}},
        {RedeemStage::submitted("0xab"), 2, {"done", "done", "active", "todo"}},
        {RedeemStage::confirmed("0xab"), 3, {"done", "done", "done", "done"}},
    };
    for (const auto& c : steps) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(CollectRules::stepPosition(c.stage), c.position);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(CollectRules::stepState(i, c.position), c.states[i]) << i;
    }

    Endpoints endpoints;
    endpoints.blockExplorer = "https://explorer.example";
    // 6 + 56 + 4 = 66 characters: "0x" and the 64 hex digits of 32 bytes.
    const std::string hash = "0x1234" + std::string(56, '0') + "abcd";
    struct LinkCase {
        const char* name;
        std::string hash;
        std::string link;
        std::string shown;
    };
    // A link needs all three: 66 characters, the "0x" and hex digits only. The rows without the
    // prefix and with the "g" are still 66 long, so each fails on its own rule and not on length.
    // The short form has no such demands: it keeps the first six and last four characters of
    // whatever it gets, and leaves texts of up to 14 characters whole.
    const LinkCase links[] = {
        {"a 32-byte hash", hash, "https://explorer.example/tx/" + hash, "0x1234…abcd"},
        {"65 characters", hash.substr(0, 65), "", "0x1234…0abc"},
        {"67 characters", hash + "0", "", "0x1234…bcd0"},
        {"no 0x", "00" + hash.substr(2), "", "001234…abcd"},
        {"a non-hex digit", "0x1234" + std::string(55, '0') + "gabcd", "", "0x1234…abcd"},
        {"14 characters", "0x123456789abc", "", "0x123456789abc"},
        {"15 characters", "0x123456789abcd", "", "0x1234…abcd"},
    };
    for (const auto& c : links) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CollectRules::explorerLink(c.hash, endpoints), c.link);
        EXPECT_EQ(Redeem::shortForm(c.hash), c.shown);
    }
    // The hash is still the valid one, so the missing link is due to the explorer's address alone.
    endpoints.blockExplorer = "not an address";
    EXPECT_EQ(CollectRules::explorerLink(hash, endpoints), "") << "no link that does not read as one";
}

TEST_F(CollectPanelTest, TheBalanceReadAfterTheRefreshWinsAndTheEndpointLineNamesHosts) {
    // Two results, one that carries a balance and one that does not, to tell a missing result from
    // a result without a figure; both end in the same sentence.
    RedeemResult withBalance;
    withBalance.newBalance = 3;
    const RedeemResult without;
    struct Case {
        const char* name;
        std::optional<double> trading;
        std::optional<RedeemResult> result;
        const char* text;
    };
    // The account's own balance wins when both are known: 1,234.50 is shown although the result
    // says 3. The result's figure is used only when the account's is missing.
    const Case cases[] = {
        {"both", 1234.5, withBalance, "Your Polymarket balance is now $1,234.50."},
        {"only the result's", std::nullopt, withBalance, "Your Polymarket balance is now $3.00."},
        {"a result without one", std::nullopt, without, "It's in your Polymarket balance."},
        {"neither", std::nullopt, std::nullopt, "It's in your Polymarket balance."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CollectWording::balanceText(c.trading, c.result), c.text);
    }

    const std::string relayer = "https://relayer-v2.polymarket.com";
    // Only the host is named, so the path "/v1" drops out. The relayer appears only when the flag
    // for the gasless route is set, although its address is passed each time.
    EXPECT_EQ(CollectRules::endpointLine("https://polygon-rpc.com/v1", false, relayer), "Polygon RPC: polygon-rpc.com");
    EXPECT_EQ(CollectRules::endpointLine("https://polygon-rpc.com", true, relayer),
              "Polygon RPC: polygon-rpc.com · Relayer: relayer-v2.polymarket.com");
    EXPECT_EQ(CollectRules::endpointLine("", false, relayer), "Polygon RPC: ");
    // Text with no host to take out is shown as it was entered.
    EXPECT_EQ(CollectRules::endpointLine("my node", false, relayer), "Polygon RPC: my node");
}

TEST_F(CollectPanelTest, ASafeCollectsThroughTheRelayerInFourStepsAndLinksItsTransaction) {
    connectAndLocate();
    // The account turns into a Safe before the winnings are loaded, because the positions are
    // listed under the Safe's address and not the signer's.
    becomeSafe();
    const std::string safe = PolymarketWallets::safeWallet(kAddress);
    winningsOf(safe, {kRainCondition});
    const auto panel = openPanel({kRainCondition});
    ASSERT_EQ(panel->phase(), "ready") << panel->messages().join(" ").toStdString();
    EXPECT_TRUE(panel->gasless());
    EXPECT_EQ(panel->routeLabel(), "Gasless");
    EXPECT_TRUE(panel->endpointLine().contains(" · Relayer: 127.0.0.1"));

    // Every step the list shows, in the order it showed them.
    std::vector<int> positions;
    std::vector<QString> submittedHashes;
    // Several changes can arrive within one step, so a position is noted only when it differs from
    // the last. The early return drops everything outside sending; position 3 can therefore be
    // recorded only if the confirmed stage is announced before the phase turns to "done".
    QObject::connect(panel.get(), &CollectPanel::changed, [&] {
        if (panel->phase() != "sending") return;
        const int position = CollectRules::stepPosition(panel->stage());
        if (positions.empty() || positions.back() != position) positions.push_back(position);
        // The third step carries the hash once something has been submitted.
        const QString hash = panel->steps().at(2).toMap().value("hash").toString();
        if (!hash.isEmpty()) submittedHashes.push_back(hash);
    });
    panel->collect();
    // The phase changes inside collect() itself, before any event runs, so a second press already
    // finds the button inactive. It stays lit all the same, as a sign of work in progress.
    EXPECT_EQ(panel->phase(), "sending");
    EXPECT_FALSE(panel->canClose());
    EXPECT_TRUE(panel->buttonLit());
    EXPECT_FALSE(panel->canCollect());
    // Must be ignored: the state still holds the open collection afterwards.
    panel->close();
    EXPECT_TRUE(state->collecting()) << "no closing while sending";
    run(state->settleCollections());
    deliverPosted();

    EXPECT_EQ(positions, (std::vector<int>{0, 1, 2, 3})) << "each step ticked once, in order";
    ASSERT_FALSE(submittedHashes.empty());
    // The first reference shown is the relayer's own id for the transaction. The hash on the chain
    // is known only later, and it is the one used for the link below.
    EXPECT_EQ(submittedHashes.front().toStdString(), Redeem::shortForm(FakeRelayer::transactionID(1)));
    EXPECT_EQ(world.relayer().submitted().size(), 1u);
    EXPECT_EQ(panel->phase(), "done");
    ASSERT_TRUE(panel->result());
    const std::string hash = FakeRelayer::chainHash(1);
    ASSERT_EQ(hash.size(), 66u);
    // Of the 66 characters, the first six and those from 62 on, the last four.
    EXPECT_EQ(panel->hashText().toStdString(), hash.substr(0, 6) + "…" + hash.substr(62));
    EXPECT_EQ(panel->explorerLink().toStdString(), world.endpoints().blockExplorer + "/tx/" + hash);
    EXPECT_EQ(panel->collectedText(), "Collected $10.00");
    EXPECT_TRUE(state->redeemJournal().confirmed(kRainCondition));
    // Read back from the store as well as from memory: the market has to stay marked as collected
    // after a restart, or it would be offered again.
    const auto saved = state->store().load(RedeemJournal::storeKey, redeemJournalFromJson);
    ASSERT_TRUE(saved.value);
    EXPECT_TRUE(saved.value->confirmed(kRainCondition));
    EXPECT_TRUE(state->winnings().empty()) << "refreshed, and the journal hides the collected market";

    panel->openExplorer();
    // The address goes to the recorder, which keeps it instead of opening a browser.
    ASSERT_EQ(pages.opened.size(), 1u);
    EXPECT_EQ(pages.opened.front().toString().toStdString(), world.endpoints().blockExplorer + "/tx/" + hash);
    // The same call that was ignored while sending now takes effect, since the phase is "done".
    panel->close();
    EXPECT_FALSE(state->collecting());
}

TEST_F(CollectPanelTest, APlainKeyWhoseTransactionFailsStillRefreshesTheWinnings) {
    connectAndLocate();
    winningsOf(kAddress, {kRainCondition});
    const auto panel = openPanel({kRainCondition});
    ASSERT_EQ(panel->phase(), "ready") << panel->messages().join(" ").toStdString();
    // Set after the panel is ready, so the preparation is untouched and only the sent transaction
    // is reverted.
    world.chain().setReceipts({FakeChain::Receipt::reverted});
    // Counted just before sending, because opening the winnings has already read the positions. A
    // higher number afterwards means that the failed collection refreshed them too.
    const auto readsBefore = world.polymarket().server().requests("/v2/positions").size();
    collectAndSettle(*panel);

    EXPECT_EQ(panel->phase(), "failed");
    ASSERT_EQ(panel->messages().size(), 1);
    EXPECT_FALSE(panel->messages().front().isEmpty());
    EXPECT_TRUE(panel->hasPlan()) << "the plan stays above the failure";
    EXPECT_FALSE(panel->canCollect()) << "final: close and open again to retry";
    // The list of steps goes away on failure; the message and the plan are what remain.
    EXPECT_TRUE(panel->steps().isEmpty());
    EXPECT_GT(world.polymarket().server().requests("/v2/positions").size(), readsBefore);
}

TEST_F(CollectPanelTest, ACollectionWhosePanelHasGoneTellsItsOutcomeByANotification) {
    connectAndLocate();
    winningsOf(kAddress, {kRainCondition});
    std::vector<std::pair<std::string, std::string>> told;
    QObject::connect(state.get(), &AppState::notificationPosted, [&](const QString& title, const QString& body) {
        told.emplace_back(title.toStdString(), body.toStdString());
    });
    // A function and not a ready string, because the hash exists only after a transaction has been
    // sent. It reads the latest one, so call it after the collection it describes.
    const auto rejection = [&] {
        return "Polygon rejected the transaction " + Redeem::shortForm(world.chain().sent().back().hash) +
               ". Nothing was collected.";
    };

    // A panel that is still there shows the outcome itself.
    world.chain().setReceipts({FakeChain::Receipt::reverted});
    auto panel = openPanel({kRainCondition});
    ASSERT_EQ(panel->phase(), "ready") << panel->messages().join(" ").toStdString();
    collectAndSettle(*panel);
    EXPECT_EQ(panel->phase(), "failed");
    // The open panel has already told the failure, and a notification would say it twice.
    EXPECT_TRUE(told.empty());

    // A panel closed as soon as its collection was sent.
    const auto collectAndLeave = [&] {
        // The failed attempts leave the market uncollected, which is why the same one can be
        // prepared again each time.
        auto leaving = openPanel({kRainCondition});
        ASSERT_EQ(leaving->phase(), "ready") << leaving->messages().join(" ").toStdString();
        leaving->collect();
        // Destroys the panel while its collection is under way. The state carries the collection
        // to its end, so waiting on the state still works.
        leaving.reset();
        run(state->settleCollections());
        deliverPosted();
    };
    // Gone while it was sent: a failure...
    collectAndLeave();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], std::make_pair(std::string("Collecting your winnings didn't finish"), rejection()));

    // ... and a success.
    world.chain().setReceipts({FakeChain::Receipt::success});
    collectAndLeave();
    ASSERT_EQ(told.size(), 2u);
    // Checked before it is read on the next lines: the sentence quotes the balance the state holds
    // after its refresh.
    ASSERT_TRUE(state->tradingBalance());
    EXPECT_EQ(told[1], std::make_pair(std::string("Collected $10.00"),
                                      "Your Polymarket balance is now " + Redeem::money(*state->tradingBalance()) + "."));
    // Only the successful attempt enters the journal as confirmed, and it does so without a panel.
    EXPECT_TRUE(state->redeemJournal().confirmed(kRainCondition));
}

TEST_F(CollectPanelTest, DetailsListTheApprovalsFirstThenEachMarketsCallsFromOne) {
    connectAndLocate();
    winningsOf(kAddress, {kRainCondition, kSnowCondition});
    const auto panel = openPanel({kRainCondition, kSnowCondition});
    ASSERT_TRUE(panel->plan());
    const RedeemPlan& plan = *panel->plan();
    ASSERT_FALSE(plan.approvals.empty()) << "a first collection needs the approval";
    // The expected list is put together from the plan itself: all approvals, then each market's
    // calls in the plan's order. The approvals lead because the collecting calls rely on them.
    std::vector<ContractCall> expected = plan.approvals;
    for (const RedeemItem& item : plan.items) expected.insert(expected.end(), item.calls.begin(), item.calls.end());
    const QVariantList calls = panel->calls();
    ASSERT_EQ(calls.size(), static_cast<qsizetype>(expected.size()));
    for (qsizetype i = 0; i < calls.size(); ++i) {
        const QVariantMap call = calls[i].toMap();
        // The numbering runs through the whole list from 1 and does not start again at each
        // market, so entry i reads i + 1.
        EXPECT_EQ(call.value("summary").toString().toStdString(), std::to_string(i + 1) + ". " + expected[i].summary);
        EXPECT_EQ(call.value("to").toString().toStdString(), expected[i].to);
    }
    EXPECT_EQ(panel->notes().size(), static_cast<qsizetype>(plan.notes().size()));
}

}  // namespace
}  // namespace ondrika::testing
