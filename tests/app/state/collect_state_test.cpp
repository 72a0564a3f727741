// Collecting winnings from the state: the relayer key, the winnings of the connected account, the
// collect panel and the collector, on the fake world and its chain.
#include <filesystem>
#include <ostream>

#include <QtCore/QCoreApplication>

#include "core/collect/contract_call.h"
#include "core/collect/polygon_contracts.h"
#include "core/collect/redeem_positions.h"
#include "core/collect/redeem_wording.h"
#include "core/trading/eth_encoding.h"
#include "core/trading/polymarket_wallets.h"
#include "core/trading/trading_secrets.h"
#include "core/util/text.h"
#include "support/thrown.h"
#include "trading_fixture.h"

namespace ondrika {

// A failing comparison shows the address, never the key.
inline void PrintTo(const RelayerCredentials& credentials, std::ostream* out) {
    *out << "relayer key for " << credentials.address;
}

namespace testing {
namespace {

// Both ids are 0x, 62 repeated letters and two closing characters: 64 hex digits, the length of a
// 32-byte word. They are all lower case, which the look-up by an upper-cased id further down
// relies on.
const std::string kCondition = "0x" + std::string(62, 'a') + "c1";
const std::string kOtherCondition = "0x" + std::string(62, 'e') + "e3";
// Token ids travel as decimal text because they are too long for a built-in integer. Where the
// fake chain needs one, it goes through UInt256Bytes::fromDecimal.
const std::string kYes = "71321045679252212594626385532706912750332728571942532289631379312455583992563";
const std::string kNo = "52114319501245915516055106046884209969926127482827954674443846427813813222426";

// One redeemable position as the data service lists it: `dollars` shares of Yes paying 1 each.
Json redeemable(const std::string& wallet, const std::string& condition, const std::string& token, double dollars) {
    // With a current price of 1, the number of shares is also the number of dollars to collect.
    // The size goes out as text, so 10 becomes "10.000000". The opposite token is kNo whichever
    // condition is passed.
    return {
        {"proxy_wallet", wallet},       {"condition_id", condition}, {"token_id", token},
        {"opposite_token_id", kNo},     {"outcome_index", 0},        {"outcome", "Yes"},
        {"title", "Will it rain?"},     {"slug", "will-it-rain"},    {"current_size", std::to_string(dollars)},
        {"current_price", 1},           {"avg_price", "0.41"},       {"negative_risk", false},
        {"redeemable", true},           {"status", "REDEEMABLE"},
    };
}

// What the data service lists and what the chain holds are set apart: connectWithWinnings fills
// the first and settleWinningsOnChain the second. A test that only reads the winnings needs the
// listing; one that prepares or executes a plan needs the chain balances and payouts as well.
class CollectState : public TradingState {
protected:
    // The development key as a Safe account, without asking the exchange.
    void safeAccount() {
        // The key goes straight into the keychain and the settings then name the account type and
        // the Safe address derived from kAddress, so the account is complete without a request to
        // the fake exchange.
        TradingSecrets::storeWallet(*keychain, EthWallet(kKey));
        setSettings([](AppSettings& s) {
            s.tradingAccountType = rawValue(SignatureType::gnosisSafe);
            s.tradingFunder = PolymarketWallets::safeWallet(kAddress);
        });
    }
    // The listing isn't in the state yet when this returns: a test has to run refreshWinnings()
    // before winnings() or winning() shows these markets. Together they are worth 10 + 2.5 = 12.5
    // dollars.
    void connectWithWinnings() {
        connectAndLocate();
        setSettings([](AppSettings& s) { s.collectWinnings = true; });
        world.polymarket().setPositions({redeemable(kAddress, kCondition, kYes, 10),
                                         redeemable(kAddress, kOtherCondition, "123456789", 2.5)});
    }
    // A collector's journal changes reach the state's own journal through the event loop, so a
    // test calls this before it reads state->redeemJournal(). Several rounds are run so that an
    // event posted while another is handled is delivered too.
    static void deliverQueued() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
    // Both winning markets settled for Yes on the chain, and the account's pUSD.
    void settleWinningsOnChain() {
        // Chain amounts are whole numbers with six decimals: 10'000'000 is 10 shares and 2'500'000
        // is 2.5, the same sizes connectWithWinnings lists.
        world.chain().setBalance(PolygonContracts::conditionalTokens, *UInt256Bytes::fromDecimal(kYes), 10'000'000);
        world.chain().setBalance(PolygonContracts::conditionalTokens, *UInt256Bytes::fromDecimal("123456789"), 2'500'000);
        // The payouts are numerators per outcome over the denominator 1, so {1, 0} pays outcome 0,
        // Yes, in full and No nothing. That agrees with outcome_index 0 in the listed positions.
        world.chain().setPayouts(hexBytes(kCondition), {1, 0}, 1);
        world.chain().setPayouts(hexBytes(kOtherCondition), {1, 0}, 1);
        world.chain().setCollateral(42'500'000);
    }
    // The journal document as it is on disk now; empty when there is none.
    RedeemJournal savedJournal() const {
        // This reads through the store and not through state->redeemJournal(), so a test can tell
        // what has been saved from what the state has published so far.
        return state->store().load(RedeemJournal::storeKey, redeemJournalFromJson).value.value_or(RedeemJournal{});
    }
};

TEST_F(CollectState, ARelayerKeyIsCheckedTrimmedAndComparedWithTheSigner) {
    const std::string addressProblem =
        "The address starts with 0x and has 42 characters: copy the Signer Address shown with the key.";
    // The raw text has 11 characters but only seven once trimmed, so it is refused only if the
    // length is checked after trimming. Eight characters are accepted below.
    const auto shortKey = thrown<TradingError>([&] { state->saveRelayerKey("  1234567 \n", kAddress); });
    ASSERT_TRUE(shortKey);
    EXPECT_EQ(shortKey->kind(), TradingError::Kind::notConfigured);
    EXPECT_EQ(std::string(shortKey->what()),
              "Paste the API key shown when you created it on " + BuyTicket::website(world.endpoints()) + ".");
    // One extra digit gives 43 characters. The key is long enough here, so the address is what
    // gets refused.
    const auto badAddress = thrown<TradingError>([&] { state->saveRelayerKey("12345678", kAddress + "0"); });
    ASSERT_TRUE(badAddress);
    EXPECT_EQ(std::string(badAddress->what()), addressProblem);
    // Both refusals come before anything is stored: neither the flag nor the keychain shows a
    // trace of them.
    EXPECT_FALSE(state->hasRelayerKey());
    EXPECT_FALSE(keychain->get(KeychainAccount::polymarketRelayer));

    // No trading key yet: saved without a warning.
    int told = 0;
    // Connected after the refused attempts, so the count covers just the successful save, which
    // has to announce the new key once.
    QObject::connect(state.get(), &AppState::hasRelayerKeyChanged, [&] { ++told; });
    EXPECT_EQ(state->saveRelayerKey(" 12345678\t", kAddress + "\n"), std::nullopt);
    EXPECT_EQ(state->relayerCredentials(), RelayerCredentials("12345678", kAddress));
    EXPECT_EQ(state->relayerCredentials()->address, kAddress) << "stored trimmed";
    EXPECT_TRUE(state->hasRelayerKey());
    EXPECT_EQ(told, 1);

    connectAndLocate();
    // The comparison with the connected key ignores letter case, so a lower-case copy of the same
    // address brings no warning.
    EXPECT_EQ(state->saveRelayerKey("12345678", Text::lowercase(kAddress)), std::nullopt);
    // A wrong address in the right form is a warning and not a refusal: the text is returned
    // instead of thrown, and the new pair replaces the one stored before.
    EXPECT_EQ(state->saveRelayerKey("abcdefgh", kOtherAddress),
              "This key's address isn't the address of the key connected above (" + kAddress +
                  "). Collecting will refuse until they match.");
    EXPECT_EQ(state->relayerCredentials(), RelayerCredentials("abcdefgh", kOtherAddress)) << "still saved";
}

TEST_F(CollectState, NoneRemovesTheKeyAndAnUnreadableItemReadsAsNone) {
    state->setRelayerCredentials(RelayerCredentials("12345678", kAddress));
    ASSERT_TRUE(state->hasRelayerKey());
    // Passing no credentials deletes the keychain item itself; it doesn't leave an empty one
    // behind.
    state->setRelayerCredentials(std::nullopt);
    EXPECT_FALSE(keychain->get(KeychainAccount::polymarketRelayer));
    EXPECT_EQ(state->relayerCredentials(), std::nullopt);
    EXPECT_FALSE(state->hasRelayerKey());

    // Writing to the keychain directly goes round the state. relayerCredentials() parses the item
    // on each call and turns text it can't read into none instead of throwing, while
    // hasRelayerKey() keeps the value from the state's last own write.
    keychain->set(KeychainAccount::polymarketRelayer, std::string("not json"));
    EXPECT_EQ(state->relayerCredentials(), std::nullopt);
    // This spells out the stored form, a JSON object with apiKey and address. Renaming either
    // field would make keys that users have already saved unreadable.
    keychain->set(KeychainAccount::polymarketRelayer, std::string(R"({"apiKey":"12345678","address":")") + kAddress +
                                                          R"("})");
    EXPECT_EQ(state->relayerCredentials(), RelayerCredentials("12345678", kAddress)) << "read afresh every time";
    EXPECT_FALSE(state->hasRelayerKey()) << "only the state's own writes re-derive it";
}

TEST_F(CollectState, TheWinningsHideConfirmedMarketsAndAFailedReadKeepsThem) {
    // Without a connected account the refresh still runs to its end and leaves an empty list and a
    // total of 0.
    run(state->refreshWinnings());
    EXPECT_TRUE(state->winnings().empty());
    EXPECT_DOUBLE_EQ(state->winningsTotal(), 0);

    connectWithWinnings();
    RedeemJournal journal;
    // The fourth argument marks the entry as confirmed, and a confirmed market is what the refresh
    // filters out. A pending one stays in the list, as a later test shows.
    journal.record({kOtherCondition}, "0xfeed", false, true, clock.now());
    state->setRedeemJournal(journal);
    run(state->refreshWinnings());
    ASSERT_EQ(state->winnings().size(), 1u) << "the confirmed market is hidden though the data API lists it";
    EXPECT_EQ(state->winnings()[0].conditionID, kCondition);
    // Both markets are still listed, for 12.5 dollars; without the confirmed 2.5 the total is 10,
    // so the total follows the filtered list.
    EXPECT_DOUBLE_EQ(state->winningsTotal(), 10);
    // The last request is the one looked at: it has to ask for redeemable positions only, and for
    // those of the connected address.
    const auto asked = world.polymarket().server().requests("/v2/positions");
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back().queryValue("status"), "REDEEMABLE");
    EXPECT_EQ(asked.back().queryValue("user"), kAddress);

    std::string upper = kCondition;
    // Every character is raised, so the prefix becomes 0X and the look-up has to ignore case over
    // the whole id. The cast to unsigned char is needed because std::toupper is undefined for
    // negative values.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    ASSERT_TRUE(state->winning(upper));
    EXPECT_EQ(state->winning(upper)->conditionID, kCondition);
    EXPECT_FALSE(state->winning(kOtherCondition));

    // The failing reply is queued for one request. After it the list still has its one market: a
    // service that is down must not look like winnings that are gone.
    world.polymarket().server().enqueue("/v2/positions", FakeReply::text("down", 500));
    run(state->refreshWinnings());
    EXPECT_EQ(state->winnings().size(), 1u) << "kept";

    // Switching the setting off is different from a failed read: the next refresh empties the list
    // instead of keeping it.
    setSettings([](AppSettings& s) { s.collectWinnings = false; });
    run(state->refreshWinnings());
    EXPECT_TRUE(state->winnings().empty());
}

TEST_F(CollectState, TheGateFollowsTheSettingTheConnectionAndThePlace) {
    // The gate is an optional: a value means collecting is blocked, and nullopt means it may go
    // ahead. Here nothing is connected and the setting hasn't been switched on.
    EXPECT_TRUE(state->redeemGate());
    connectAndLocate();
    setSettings([](AppSettings& s) { s.collectWinnings = true; });
    EXPECT_EQ(state->redeemGate(), std::nullopt);
    // The account is still connected, so the setting alone closes the gate again.
    setSettings([](AppSettings& s) { s.collectWinnings = false; });
    EXPECT_TRUE(state->redeemGate());
}

TEST_F(CollectState, TheCollectPanelOpensWithLowerCaseIdsAndIgnoresAnEmptyList) {
    // The ids are lowered when the panel opens, so what collecting() returns can be compared with
    // ids kept in lower case.
    state->openCollect({"0xABcd", "0xEF01"});
    EXPECT_EQ(state->collecting(), (std::vector<std::string>{"0xabcd", "0xef01"}));
    // An empty list neither closes the panel nor clears it. Only closeCollect() brings back
    // nullopt, which stands for a closed panel.
    state->openCollect({});
    EXPECT_EQ(state->collecting(), (std::vector<std::string>{"0xabcd", "0xef01"}));
    state->closeCollect();
    EXPECT_EQ(state->collecting(), std::nullopt);
}

TEST_F(CollectState, OnlyARelayingAccountWithAKeyGetsARelayerClient) {
    EXPECT_TRUE(thrown<TradingError>([&] { state->makeRedeemer(); })) << "no account";

    safeAccount();
    // A missing relayer key doesn't stop a Safe account from getting a collector; the collector
    // just has no relayer client.
    const Redeemer withoutKey = state->makeRedeemer();
    EXPECT_FALSE(withoutKey.relayer);
    EXPECT_EQ(withoutKey.account.signatureType, SignatureType::gnosisSafe);
    EXPECT_EQ(withoutKey.pollInterval, 3.0);
    EXPECT_EQ(withoutKey.maxPolls, 100);

    state->setRelayerCredentials(FakeWorld::relayerCredentials());
    const Redeemer withKey = state->makeRedeemer();
    ASSERT_TRUE(withKey.relayer);
    EXPECT_EQ(withKey.relayer->base(), world.endpoints().polymarketRelayer);

    // Only the account type changes and the relayer key stays stored, so it is the type that
    // leaves the relayer out.
    setSettings([](AppSettings& s) { s.tradingAccountType = rawValue(SignatureType::eoa); });
    EXPECT_FALSE(state->makeRedeemer().relayer) << "a plain key never relays";

    // The node address is checked when a collector is made, so a plain http address throws here,
    // before any request goes to it.
    setSettings([](AppSettings& s) { s.polygonRPC = "http://polygon.example/rpc"; });
    EXPECT_TRUE(thrown<TradingError>([&] { state->makeRedeemer(); })) << "https only";
}

TEST_F(CollectState, ACollectionThroughTheStatesCollectorWritesTheJournalThroughTheState) {
    connectWithWinnings();
    // Only kCondition is settled on the chain, although both markets are listed. The plan below
    // covers that one market, so nothing more is needed.
    world.chain().setBalance(PolygonContracts::conditionalTokens, *UInt256Bytes::fromDecimal(kYes), 10'000'000);
    world.chain().setPayouts(hexBytes(kCondition), {1, 0}, 1);
    world.chain().setCollateral(42'500'000);
    run(state->refreshWinnings());
    ASSERT_TRUE(state->winning(kCondition));

    // The collector works in steps: prepare() turns winnings into a plan, and execute() sends the
    // plan and reports what was collected. Both run to their end right here, without the event
    // loop.
    const Redeemer collector = state->makeRedeemer();
    const RedeemPlan plan = collector.prepare({*state->winning(kCondition)});
    const RedeemResult result = collector.execute(plan);
    EXPECT_DOUBLE_EQ(result.collected, 10);
    ASSERT_FALSE(world.chain().sent().empty());
    // The address used is the one in the settings, so a user's own node is respected.
    EXPECT_EQ(world.chain().node().addressesUsed().front(), state->settings().polygonRPC);

    // The state learns of the confirmed entry through queued events; without this call its own
    // journal could still be the old one.
    deliverQueued();
    ASSERT_TRUE(state->redeemJournal().confirmed(kCondition));
    const auto saved = state->store().load(RedeemJournal::storeKey, redeemJournalFromJson);
    ASSERT_TRUE(saved.value);
    EXPECT_TRUE(saved.value->confirmed(kCondition));

    // The fake data service goes on listing the position after it was collected. It disappears
    // because the state's journal now has it as confirmed.
    run(state->refreshWinnings());
    EXPECT_FALSE(state->winning(kCondition)) << "collected, though still listed";
}

TEST_F(CollectState, EveryCollectorSharesOneJournalWhoseChangesAllReachTheSavedDocumentAtOnce) {
    connectAndLocate();
    const std::string third = "0x" + std::string(62, 'f') + "f4";
    // Two collectors exist at once. Their journal handles have to lead to the same journal, or
    // each could claim and send the same market.
    const Redeemer first = state->makeRedeemer();
    const Redeemer second = state->makeRedeemer();

    // One claim for one market, whichever collector asks.
    ASSERT_TRUE(first.journal->claim({kCondition}));
    EXPECT_FALSE(second.journal->claim({kCondition})) << "a second collection of the same market";
    // A claim lasts until it is released, whichever handle asked for it. Releasing it here ends
    // the exclusion before the entries are recorded.
    first.journal->release({kCondition});

    // Each change is in the document when the store hands control back, before the collector
    // goes on to send and before the GUI thread has heard of it.
    first.journal->record({kCondition}, "0xaaa", false, false);
    // No events have been delivered up to here, so the entry can only be on disk because record()
    // itself saved it before returning.
    EXPECT_TRUE(savedJournal().pending(kCondition, clock.now()));
    second.journal->record({kOtherCondition}, "0xbbb", true, false);
    EXPECT_TRUE(savedJournal().pending(kCondition, clock.now())) << "the second collector keeps the first's entry";
    EXPECT_TRUE(savedJournal().pending(kOtherCondition, clock.now()));

    // A collector made before the first market confirmed cannot turn it back into pending.
    const Redeemer earlier = state->makeRedeemer();
    // The earlier handle was made while this market was pending. If it wrote back a copy of its
    // own from that moment, recording the third market would undo this confirmation.
    first.journal->record({kCondition}, "0xaaa", false, true);
    earlier.journal->record({third}, "0xccc", false, false);
    deliverQueued();
    // The same three facts are checked in the published journal and in the saved one, and the
    // equality after the loop covers whatever else the entries hold.
    for (const RedeemJournal& journal : {state->redeemJournal(), savedJournal()}) {
        EXPECT_TRUE(journal.confirmed(kCondition));
        EXPECT_TRUE(journal.pending(kOtherCondition, clock.now()));
        EXPECT_TRUE(journal.pending(third, clock.now()));
    }
    EXPECT_EQ(state->redeemJournal(), savedJournal()) << "published as saved";
}

TEST_F(CollectState, ACollectorStartingFromTheSavedJournalRefusesAMarketOnItsWayAndKeepsOlderEntries) {
    const std::string older = "0x" + std::string(62, 'f') + "f4";
    // 4 + 56 + 4 hex digits make 64, the full length of a transaction hash.
    const std::string onItsWay = "0x1234" + std::string(56, '0') + "abcd";
    RedeemJournal journal;
    // One entry is confirmed and 30 days old, the other pending and five minutes old, so the new
    // state starts with one of each kind.
    journal.record({older}, "0xold", false, true, clock.now() - std::chrono::hours(30 * 24));
    journal.record({kCondition}, onItsWay, false, false, clock.now() - std::chrono::minutes(5));
    state->store().save(RedeemJournal::storeKey, toJson(journal));
    // The new state replaces the one the fixture made, so signals have to be connected after this
    // line. The keychain is handed on, and the journal has to come from the document just saved.
    state = makeState(keychain);  // the next start of the program, from that document

    connectWithWinnings();
    settleWinningsOnChain();
    // An empty receipt means the transaction hasn't been mined, so a look-up can neither confirm
    // the entry nor clear it.
    world.chain().setReceipt(onItsWay, std::nullopt);  // not mined yet
    run(state->refreshWinnings());
    // The pending market is still shown as a winning; only confirmed ones are hidden. It is the
    // collector that has to refuse it.
    ASSERT_TRUE(state->winning(kCondition));
    ASSERT_TRUE(state->winning(kOtherCondition));
    std::vector<std::string> told;
    QObject::connect(state.get(), &AppState::notificationPosted,
                     [&](const QString&, const QString& body) { told.push_back(body.toStdString()); });

    // Planned afresh: the entry is looked up on chain, is still unmined, and refuses the market.
    const Redeemer collector = state->makeRedeemer();
    EXPECT_EQ(refusal([&] { collector.prepare({*state->winning(kCondition)}); }),
              "Collecting 'Will it rain?' is already on its way (" + Redeem::shortForm(onItsWay) +
                  "). Wait for it to confirm.");
    // Sent from a plan made before the entry was written: refused before anything is signed.
    RedeemPlan plan;
    // The plan is put together by hand to skip prepare() and its look-up on the chain. That leaves
    // the check made at sending time, against the journal, as the one thing that can stop it.
    plan.items.push_back(RedeemItem{*state->winning(kCondition), 10'000'000, {Redeem::ctfRedeem(hexBytes(kCondition), false)}});
    plan.route = RedeemRoute::pol(0.01, 1);
    plan.accountType = SignatureType::eoa;
    state->startCollection(plan, {});
    // startCollection() only starts the work, so this waits for its end. The refusal arrives as a
    // notification, not as an exception.
    run(state->settleCollections());
    EXPECT_EQ(told, std::vector<std::string>{"This collection is already on its way. Wait for it to confirm."});
    EXPECT_TRUE(world.chain().sent().empty());

    // Another market goes through, and every older entry stays in the saved journal as it was.
    const RedeemResult result = collector.execute(collector.prepare({*state->winning(kOtherCondition)}));
    // The pending entry blocks only its own market: the collector that refused kCondition collects
    // the other one's 2.5 dollars.
    EXPECT_DOUBLE_EQ(result.collected, 2.5);
    const RedeemJournal saved = savedJournal();
    EXPECT_TRUE(saved.confirmed(kOtherCondition));
    // Whole entries are compared, so a rewritten time or hash would show as well as a lost market.
    EXPECT_EQ(saved.entries.at(older), journal.entries.at(older));
    EXPECT_EQ(saved.entries.at(kCondition), journal.entries.at(kCondition)) << "still on its way";
}

TEST_F(CollectState, ACollectionWhoseJournalCannotBeSavedIsNotSent) {
    connectWithWinnings();
    settleWinningsOnChain();
    run(state->refreshWinnings());
    ASSERT_TRUE(state->winning(kCondition));
    const Redeemer collector = state->makeRedeemer();
    // The plan is made while the journal can still be written, and the same plan is sent again at
    // the end. Only the saving differs between the two attempts.
    const RedeemPlan plan = collector.prepare({*state->winning(kCondition)});
    std::vector<std::string> told;
    QObject::connect(state.get(), &AppState::notificationPosted,
                     [&](const QString&, const QString& body) { told.push_back(body.toStdString()); });

    // A folder where the journal's file should be: the journal can no longer be written.
    const auto inTheWay = harness.folder.path() / "redeem-journal.json";
    // The inner folder makes the outer one non-empty, so the journal's file can't take its place
    // by being written or renamed over it.
    std::filesystem::create_directories(inTheWay / "in-the-way");
    state->startCollection(plan, {});
    run(state->settleCollections());
    deliverQueued();
    // An approval leaves no journal trace and may go; the collection itself may not.
    EXPECT_EQ(world.chain().sent().size(), plan.approvals.size())
        << "a restart would not know it went, and would send it again";
    EXPECT_EQ(told, std::vector<std::string>{"Couldn't save your winnings journal, so this collection was not sent. "
                                             "Check that Ondrika's data folder can be written, then try again."});
    // The entry that couldn't be saved must not stay in memory either: a pending entry left there
    // would make the second attempt below be refused as already on its way.
    EXPECT_FALSE(state->redeemJournal().pending(kCondition, clock.now())) << "nothing is on its way";
    EXPECT_NE(state->lastError(), std::optional<std::string>(
                                      "Couldn't save your winnings journal, so the latest change will be lost when "
                                      "Ondrika closes."))
        << "no change was kept, so none is lost";

    // Once the journal can be written again, the same plan goes, once.
    std::filesystem::remove_all(inTheWay);
    told.clear();
    state->startCollection(plan, {});
    run(state->settleCollections());
    deliverQueued();
    // The approvals go out with both attempts and the collection only with the second. With one
    // approval in the plan that would be 2 x 1 + 1 = 3 transactions.
    EXPECT_EQ(world.chain().sent().size(), 2 * plan.approvals.size() + 1);
    EXPECT_TRUE(savedJournal().confirmed(kCondition));
}

}  // namespace
}  // namespace testing
}  // namespace ondrika
