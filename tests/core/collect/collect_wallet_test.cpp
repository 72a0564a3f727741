// Collecting end to end from a plain key: the wallet's own EIP-1559 transactions, one per call.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "core/collect/redeem_wording.h"
#include "core/trading/abi.h"
#include "core/trading/keccak.h"
#include "core/util/text.h"
#include "support/decode_failure.h"
#include "collect_fixture.h"

namespace ondrika {
namespace {

using testing::errorOf;
using testing::FakeChain;
using testing::FakePolygonNode;
using testing::FakeReply;
using testing::hexBytes;
using testing::SentTransaction;
using testing::standardCondition;
using testing::v2Condition;

namespace PC = PolygonContracts;

// 62 digits and the final "e3" make 64 hex digits, the 32 bytes of a condition id.
const std::string walletOtherCondition = "0x" + std::string(62, 'e') + "e3";
// Fees on chain are counted in wei; one gwei is 10^9 of them.
constexpr std::uint64_t gwei = 1'000'000'000;

// Each collector made here is a new Redeemer for the plain key, but they all share the fixture's
// journal store, so a second run sees what the first one recorded.
class WalletCollectTest : public testing::CollectTest {
protected:
    WalletCollectTest() { chain.setCollateral(42'500'000); }

    // Two standard markets and their missing approval.
    RedeemPlan twoMarkets() {
        // Yes holdings of 10'000'000 and 2'500'000 millionths are worth 10 and 2.5, which add up
        // to the 12.5 the tests expect as collected.
        const auto a = ctfMarket(standardCondition, "A", 10'000'000, 0, 10);
        const auto b = ctfMarket(walletOtherCondition, "B", 2'500'000, 0, 2.5);
        return collector().prepare({a, b});
    }
    Redeemer collector() const { return redeemer(SignatureType::eoa); }
    std::optional<RedeemError> failure(const RedeemPlan& plan) {
        return errorOf<RedeemError>([&] { collector().execute(plan, progress); });
    }
    // The four stages of one successful transaction, in order. The same hash serves for submitted
    // and confirmed, since the sender knows it from the signed bytes.
    static std::vector<RedeemStage> sendStages(const std::string& hash) {
        return {RedeemStage::checking(), RedeemStage::signing(), RedeemStage::submitted(hash), RedeemStage::confirmed(hash)};
    }
};

TEST_F(WalletCollectTest, SendsEveryCallAsItsOwnSignedTransactionAndJournalsEachMarketAlone) {
    const RedeemPlan plan = twoMarkets();
    // One approval shared by both markets, then one redeem call for each market.
    ASSERT_EQ(plan.calls().size(), 3u);
    // Only the redeem calls get this estimate, so the approval's 100,000 shows that gas is
    // estimated for each call and not once for the plan.
    chain.setGas(Redeem::ctfRedeemSelector(), 100'001);
    persisted.clear();

    const RedeemResult result = collector().execute(plan, progress);

    const auto sent = chain.sent();
    ASSERT_EQ(sent.size(), 3u);
    const auto calls = plan.calls();
    for (std::size_t i = 0; i < sent.size(); ++i) {
        SCOPED_TRACE(i);
        // The sent address is compared in lower case because a contract address in the plan may be
        // written with capitals.
        EXPECT_EQ(sent[i].to, Text::lowercase(calls[i].to));
        EXPECT_EQ(sent[i].data, calls[i].data);
        EXPECT_EQ(sent[i].chainId, 137u);
        EXPECT_EQ(sent[i].nonce, 7u + i) << "the pending nonce the node gave, read afresh for every send";
        EXPECT_EQ(sent[i].maxPriorityFeePerGas, 30 * gwei);
        // 100 gwei equals twice a base fee of 35 gwei plus the tip of 30 gwei, the same two fees
        // that the test with two calls restores after each case.
        EXPECT_EQ(sent[i].maxFeePerGas, 100 * gwei);
        EXPECT_EQ(sent[i].signer, testing::testWallet().address());
    }
    EXPECT_EQ(sent[0].gas, 125'000u) << "an estimate of 100,000 and a quarter more";
    EXPECT_EQ(sent[1].gas, 125'001u) << "100,001 + 100,001 / 4";
    EXPECT_EQ(calls[0].to, PC::conditionalTokens) << "the approval goes first";

    EXPECT_EQ(result.transactionHashes, (std::vector<std::string>{sent[0].hash, sent[1].hash, sent[2].hash}));
    EXPECT_DOUBLE_EQ(result.collected, 12.5);
    EXPECT_EQ(result.newBalance, 42.5);

    std::vector<RedeemStage> expectedStages;
    for (const auto& transaction : sent) {
        // A plan sends its calls one after another: all four stages of a transaction come before
        // the first stage of the next, twelve stages in all.
        for (const auto& stage : sendStages(transaction.hash)) expectedStages.push_back(stage);
    }
    EXPECT_EQ(stages, expectedStages);

    // The approval left no trace; each market was recorded under its own transaction.
    const auto entries = journal().entries;
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries.at(standardCondition), (RedeemJournal::Entry{sent[1].hash, false, true, clock.now()}));
    EXPECT_EQ(entries.at(walletOtherCondition), (RedeemJournal::Entry{sent[2].hash, false, true, clock.now()}));
    ASSERT_EQ(persisted.size(), 4u) << "sent, then confirmed, for each market";
    EXPECT_FALSE(persisted[0].entries.at(standardCondition).confirmed);
    // The first save holds market A alone. Recording B at that point would mark it as on its way
    // before its transaction existed.
    EXPECT_EQ(persisted[0].entries.count(walletOtherCondition), 0u);

    // Every send was dry-run from the funder first, and the nonce counted pending transactions.
    std::size_t dryRuns = 0;
    for (const auto& request : chain.node().requests()) {
        const std::string method = request.value("method", "");
        // Only calls with a "from" field are dry runs; plain contract reads also go through
        // eth_call.
        if (method == "eth_call" && request.at("params").at(0).contains("from")) ++dryRuns;
        if (method == "eth_getTransactionCount") {
            EXPECT_EQ(request.at("params").at(1), "pending");
        }
    }
    EXPECT_EQ(dryRuns, 3u);
}

TEST_F(WalletCollectTest, AFailedSecondMarketIsClearedWhileTheFirstStaysCollected) {
    chain.approve(PC::conditionalTokens, PC::ctfAdapter);
    const RedeemPlan plan = twoMarkets();
    ASSERT_TRUE(plan.approvals.empty());
    // The receipts are used in the order of sending: the first market's transaction succeeds and
    // the second one's is reverted.
    chain.setReceipts({FakeChain::Receipt::success, FakeChain::Receipt::reverted});

    const auto error = failure(plan);
    const auto sent = chain.sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(error, RedeemError::refused("Polygon rejected the transaction " + Redeem::shortForm(sent[1].hash) +
                                          ". Nothing was collected."));
    const auto entries = journal().entries;
    // Each market stands on its own transaction, so a later failure may clear only its own entry.
    // Clearing A as well would offer winnings that have already been paid out.
    ASSERT_EQ(entries.count(standardCondition), 1u);
    EXPECT_TRUE(entries.at(standardCondition).confirmed) << "A's winnings stay collected";
    EXPECT_EQ(entries.count(walletOtherCondition), 0u) << "B is offered again";
}

TEST_F(WalletCollectTest, ARevertingDryRunSendsNothing) {
    const RedeemPlan plan = twoMarkets();
    // The revert is set once the plan exists. Each call is dry-run just before its own send, so
    // the approval has already gone out when the redeem call is refused.
    chain.revert(Redeem::ctfRedeemSelector(), "result for condition not received yet");
    persisted.clear();
    EXPECT_EQ(failure(plan),
              RedeemError::dryRun("execution reverted: result for condition not received yet (0x08c379a0)"));
    EXPECT_EQ(chain.sent().size(), 1u) << "only the approval before it";
    EXPECT_TRUE(journal().entries.empty());
    // The journal is written only after a successful dry run, and the approval is not recorded, so
    // there is no save at all.
    EXPECT_TRUE(persisted.empty());
}

TEST_F(WalletCollectTest, GivesUpAfterAHundredReceiptReadsAndLeavesTheEntryPending) {
    chain.approve(PC::conditionalTokens, PC::ctfAdapter);
    const auto market = ctfMarket(standardCondition, "A", 10'000'000, 0, 10);
    const RedeemPlan plan = collector().prepare({market});
    chain.setReceipts({FakeChain::Receipt::neverMined});

    const auto error = failure(plan);
    const auto sent = chain.sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(error, RedeemError::refused("Still waiting for Polygon to confirm " + Redeem::shortForm(sent[0].hash) +
                                          ". Check again in a few minutes; it won't be sent twice."));
    EXPECT_EQ(chain.count("eth_getTransactionReceipt"), 100u);
    // A hundred reads with 3 s after each make about five minutes of waiting on the fake sleeper,
    // without any real delay.
    EXPECT_EQ(sleeper.pauses(), std::vector<double>(100, 3.0));
    // Running out of reads is no proof of failure, as the transaction may still be mined. The
    // entry therefore stays, with the hash under which it can be found.
    EXPECT_EQ(journal().pending(standardCondition, clock.now())->reference, sent[0].hash);

    // It blocks a second run for an hour, then no longer.
    clock.advance(Seconds(59 * 60));
    EXPECT_EQ(failure(plan), RedeemError::refused("This collection is already on its way. Wait for it to confirm."));
    EXPECT_EQ(chain.sent().size(), 1u);
    // 59 and 2 minutes make 61, just past the hour. From then on the pending entry no longer holds
    // the market back, and the same plan can be sent again.
    clock.advance(Seconds(2 * 60));
    chain.setReceipts({FakeChain::Receipt::success});
    EXPECT_EQ(collector().execute(plan).transactionHashes.size(), 1u);
}

TEST_F(WalletCollectTest, AReceiptReadThatFailsCountsAsNotMinedYet) {
    chain.approve(PC::conditionalTokens, PC::ctfAdapter);
    const RedeemPlan plan = collector().prepare({ctfMarket(standardCondition, "A", 10'000'000, 0, 10)});
    // The second argument makes the first two receipt reads fail. They are treated like a missing
    // receipt, so the third read finds the success.
    chain.setReceipts({FakeChain::Receipt::success}, 2);
    const auto result = collector().execute(plan);
    EXPECT_EQ(result.transactionHashes.size(), 1u);
    EXPECT_EQ(chain.count("eth_getTransactionReceipt"), 3u);
    EXPECT_EQ(sleeper.pauses().size(), 2u) << "the first read comes at once, each miss is followed by a pause";
}

TEST_F(WalletCollectTest, ChecksThePlanAgainBeforeSendingAnything) {
    RedeemPlan plan = twoMarkets();
    // Each case alters a copy of a valid plan in one place. The expected outcome is a refusal of
    // the whole plan before its first call is sent.
    struct Case {
        const char* name;
        std::function<void(RedeemPlan&)> change;
        RedeemError error;
    };
    const Case cases[] = {
        {"no items", [](RedeemPlan& p) { p.items.clear(); }, RedeemError::refused("Nothing to collect.")},
        {"a fee above the balance",
         [](RedeemPlan& p) { p.route = RedeemRoute::pol(0.0500001, 0.05); },
         RedeemError::refused("Needs about 0.0500 POL for the network fee; your wallet has 0.0500 POL. Add POL to your "
                              "wallet and try again.")},
        {"a fee that is no number",
         [](RedeemPlan& p) { p.route = RedeemRoute::pol(std::nan(""), 1); },
         RedeemError::refused("Needs about nan POL for the network fee; your wallet has 1.0000 POL. Add POL to your "
                              "wallet and try again.")},
        {"an approval changed on its way",
         [](RedeemPlan& p) { p.approvals[0] = Redeem::approval(PC::conditionalTokens, PC::router); },
         RedeemError::notAllowed(std::string("approval of ") + Text::lowercase(PC::router) + " on " +
                                 PC::conditionalTokens + " isn't needed to collect winnings")},
        {"a redeem call sent elsewhere",
         [](RedeemPlan& p) { p.items[1].calls[0].to = PC::pUSD; },
         RedeemError::notAllowed(std::string("redeemPositions on ") + PC::pUSD)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RedeemPlan changed = plan;
        c.change(changed);
        EXPECT_EQ(failure(changed), c.error);
    }
    EXPECT_TRUE(chain.sent().empty());
    // Not even the checking stage was reported, so these refusals come before any progress.
    EXPECT_TRUE(stages.empty());

    RedeemPlan exact = plan;
    exact.route = RedeemRoute::pol(0.05, 0.05);
    EXPECT_EQ(collector().execute(exact).transactionHashes.size(), 3u) << "a fee equal to the balance proceeds";
}

TEST_F(WalletCollectTest, AnItemWithoutCallsSendsNothingButStillReadsTheBalance) {
    RedeemPlan plan;
    plan.accountType = SignatureType::eoa;
    // The item claims 3'250'000 millionths but has no calls. The collected sum of 3.25 is
    // therefore taken from the plan's items and not from transactions.
    plan.items.push_back({ctfMarket(standardCondition, "A", 1, 0, 1), 3'250'000, {}});
    const RedeemResult result = collector().execute(plan);
    EXPECT_TRUE(result.transactionHashes.empty());
    EXPECT_DOUBLE_EQ(result.collected, 3.25);
    EXPECT_EQ(result.newBalance, 42.5);
    EXPECT_TRUE(chain.sent().empty());

    // The reply "0x" holds no bytes to decode as a balance. The run still has to succeed with
    // newBalance left empty, since by then the collecting itself is over.
    chain.setCallReply(ABI::selector("balanceOf(address)"), FakePolygonNode::resultReply("0x"));
    EXPECT_EQ(collector().execute(plan).newBalance, std::nullopt) << "an unreadable balance is no failure";
}

TEST_F(WalletCollectTest, SendsOneCallWithAQuarterMoreGasThanEstimated) {
    const ContractCall call = Redeem::ctfRedeem(hexBytes(standardCondition), false);
    struct Case {
        std::uint64_t estimate, limit;
    };
    // The added quarter uses whole-number division: 3 / 4 is 0, so 3 stays 3, while 100,001 / 4 is
    // 25,000 and gives 125,001.
    const Case cases[] = {{3, 3}, {400'000, 500'000}, {100'001, 125'001}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.estimate);
        chain.setGas(Redeem::ctfRedeemSelector(), c.estimate);
        // The same condition is sent three times in a row, and sendFromWallet does not refuse it
        // although it has been confirmed. That refusal belongs to execute.
        collector().sendFromWallet(call, {standardCondition});
        EXPECT_EQ(chain.sent().back().gas, c.limit);
    }
    // An approval, told by its selector whatever its summary says, leaves the journal alone.
    store->clear({standardCondition});
    persisted.clear();
    ContractCall approval = Redeem::approval(PC::conditionalTokens, PC::ctfAdapter);
    // The two summaries are swapped on purpose. If the journal went by the summary, it would
    // record the approval and miss the redeem call.
    approval.summary = "redeem";
    collector().sendFromWallet(approval, {standardCondition});
    ContractCall redeem = call;
    redeem.summary = "setApprovalForAll";
    collector().sendFromWallet(redeem, {standardCondition});
    ASSERT_EQ(persisted.size(), 2u) << "only the redeem call was recorded, sent and confirmed";
}

TEST_F(WalletCollectTest, ANodeThatRefusesTheSendLeavesNoTrace) {
    chain.approve(PC::conditionalTokens, PC::ctfAdapter);
    const RedeemPlan plan = collector().prepare({ctfMarket(standardCondition, "A", 10'000'000, 0, 10)});
    // Set after preparation, so the dry run, the fee check and the signing all pass and only the
    // send itself is refused.
    chain.node().setError("eth_sendRawTransaction", {{"code", -32000}, {"message", "insufficient funds for gas * price + value"}});
    const auto error = failure(plan);
    EXPECT_EQ(error, RedeemError::rpc("insufficient funds for gas * price + value"));
    EXPECT_EQ(Redeem::plain(*error), "Not enough POL in your wallet for the network fee. Nothing was collected.");
    // The node's clear refusal means the transaction did not go out, so the entry made before the
    // send is taken back. A lost reply is treated differently and keeps its entry.
    EXPECT_TRUE(journal().entries.empty());
    EXPECT_EQ(stages, (std::vector<RedeemStage>{RedeemStage::checking(), RedeemStage::signing()}));
}

TEST_F(WalletCollectTest, ATransactionTheJournalCannotHoldFirstIsNeverSent) {
    const RedeemPlan plan = twoMarkets();
    ASSERT_EQ(plan.approvals.size(), 1u);
    // Saving fails only from here on, after the plan has been prepared.
    journalSaves = false;
    EXPECT_EQ(failure(plan), RedeemError::refused("Couldn't save your winnings journal, so this collection was not "
                                                  "sent. Check that Ondrika's data folder can be written, then try "
                                                  "again."));
    // The approval leaves no journal trace and goes; no redeem does.
    EXPECT_EQ(chain.sent().size(), 1u);
    EXPECT_TRUE(journal().entries.empty());

    journalSaves = true;
    // The same plan runs again in full, which works only if the failed run gave back its claim on
    // both markets and left no pending entry.
    collector().execute(plan, progress);
    EXPECT_TRUE(journal().confirmed(standardCondition));
    EXPECT_TRUE(journal().confirmed(walletOtherCondition));
}

TEST_F(WalletCollectTest, AMarketOfTwoCallsIsCollectedOnlyWhenTheLastConfirmsAndOfferedAgainWhenItFails) {
    chain.approve(PC::positionManager, PC::router);
    const RedeemPlan plan = collector().prepare({v2Market(v2Condition, "Both sides", 1'000'000, 1'000'000, 2)});
    ASSERT_EQ(plan.items.size(), 1u);
    // Both outcomes are held, which takes two calls here, and each is a transaction of its own.
    // The market may count as collected only after the second.
    ASSERT_EQ(plan.items[0].calls.size(), 2u);
    // A well-formed block reply whose body is dropped on the way: the failure comes from the
    // connection and not from a bad fee.
    FakeReply lost = FakePolygonNode::resultReply(Json{{"number", "0x10"}, {"baseFeePerGas", "0x826299e00"}});
    lost.dropBody = true;
    struct Case {
        const char* name;
        std::function<void()> breakSecondCall;  // runs once the first call has confirmed
        std::size_t sends;
    };
    // The last number counts the sends. A fault met before the second transaction goes out leaves
    // it at 1; one that shows only in the receipt leaves it at 2.
    const Case cases[] = {
        {"nothing goes wrong", [] {}, 2},
        {"its dry run reverts", [&] { chain.revert(Redeem::v2RedeemSelector(), "nothing to redeem"); }, 1},
        {"its fee is refused", [&] { chain.setFees(2'000 * gwei, 35 * gwei); }, 1},
        {"the connection drops", [&] { chain.node().setReply("eth_getBlockByNumber", lost); }, 1},
        {"it is rejected on chain", [&] { chain.setReceipts({FakeChain::Receipt::reverted}); }, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case ends with a confirmed entry, which would make execute refuse the same
        // plan in the cases that follow.
        store->clear({v2Condition});
        const auto before = chain.sent().size();
        chain.setReceipts({FakeChain::Receipt::success});
        bool first = true;
        std::optional<bool> collectedAfterFirst;
        // Acts on the first confirmation alone: it notes whether the market already counts as
        // collected, then sets up the fault. Breaking things earlier would hit the first call, and
        // the flag keeps the second confirmation from repeating it.
        const auto watch = [&](const RedeemStage& stage) {
            if (stage.kind != RedeemStage::Kind::confirmed || !first) return;
            first = false;
            collectedAfterFirst = journal().confirmed(v2Condition);
            c.breakSecondCall();
        };
        // Catches by std::exception because the faults differ in kind, and only whether the run
        // failed matters here.
        const bool succeeded = !errorOf<std::exception>([&] { collector().execute(plan, watch); });
        // The optional also has to be set: if no confirmation had been reported it would be empty,
        // and the comparison with false would fail.
        EXPECT_EQ(collectedAfterFirst, false) << "half of the market is still on chain";
        EXPECT_EQ(chain.sent().size() - before, c.sends);
        if (c.sends == 2 && succeeded) {
            EXPECT_EQ(journal().entries.at(v2Condition),
                      (RedeemJournal::Entry{chain.sent().back().hash, false, true, clock.now()}));
        } else {
            EXPECT_FALSE(succeeded);
            EXPECT_FALSE(journal().confirmed(v2Condition)) << "the market must be offered again";
            // Neither confirmed nor pending: an entry left from the first call would hold back the
            // half that is still to be collected.
            EXPECT_FALSE(journal().pending(v2Condition, clock.now()));
        }
        chain.stopReverting(Redeem::v2RedeemSelector());
        chain.setFees(30 * gwei, 35 * gwei);
    }
}

TEST_F(WalletCollectTest, TwoCollectionsOfOneMarketStartedTogetherSendOnce) {
    chain.approve(PC::conditionalTokens, PC::ctfAdapter);
    const RedeemPlan plan = collector().prepare({ctfMarket(standardCondition, "A", 10'000'000, 0, 10)});
    std::optional<RedeemError> second;
    bool started = false;
    // The second collection starts on its own thread while the first is checking its call, past
    // every check and before anything is signed or journalled.
    const auto startSecond = [&](const RedeemStage& stage) {
        // The flag lets one second run start at most, even if the stage is reported again. That
        // run gets no progress callback, so it cannot start a third.
        if (stage.kind != RedeemStage::Kind::checking || started) return;
        started = true;
        std::thread other([&] { second = errorOf<RedeemError>([&] { collector().execute(plan); }); });
        // Joining inside the callback lets the second run finish while the first is held at this
        // stage, so the outcome does not depend on timing. It also means that the first run must
        // not hold a lock here that the second one needs.
        other.join();
    };
    const RedeemResult first = collector().execute(plan, startSecond);
    EXPECT_EQ(first.transactionHashes.size(), 1u);
    // No journal entry exists yet at this point, so it is the first run's claim on the market that
    // turns the second away.
    EXPECT_EQ(second, RedeemError::refused("This collection is already on its way. Wait for it to confirm."));
    EXPECT_EQ(chain.sent().size(), 1u);

}

TEST_F(WalletCollectTest, TheSamePlanRunAgainAfterItConfirmedSendsNothing) {
    chain.approve(PC::conditionalTokens, PC::ctfAdapter);
    const auto market = ctfMarket(standardCondition, "A", 10'000'000, 0, 10);
    const RedeemPlan plan = collector().prepare({market});
    ASSERT_EQ(collector().execute(plan).transactionHashes.size(), 1u);
    ASSERT_TRUE(journal().confirmed(standardCondition));

    // A day later too: a confirmed entry never ages out of the journal.
    for (const Seconds later : {Seconds(0), Seconds(86'400)}) {
        // The first round checks at once and the second a day later, far beyond the hour after
        // which a pending entry stops blocking.
        clock.advance(later);
        EXPECT_EQ(failure(plan), RedeemError::refused("These winnings are already collected, so nothing was sent."));
        EXPECT_EQ(chain.sent().size(), 1u);
    }
    EXPECT_TRUE(journal().confirmed(standardCondition)) << "the refusal changes nothing";
}

TEST_F(WalletCollectTest, ALostReplyToTheSendLeavesThePendingHashAndNeverSaysNothingWasSent) {
    chain.approve(PC::conditionalTokens, PC::ctfAdapter);
    const RedeemPlan plan = collector().prepare({ctfMarket(standardCondition, "A", 10'000'000, 0, 10)});
    chain.setReceipts({FakeChain::Receipt::neverMined});
    // The node accepts the transaction, but its answer is lost, so the sender has to fall back on
    // the hash it worked out before sending.
    chain.loseSendReplies(1);
    persisted.clear();

    const auto error = failure(plan);
    const auto sent = chain.sent();
    ASSERT_EQ(sent.size(), 1u) << "the node took the transaction";
    const std::string expected = "The connection dropped before Polygon answered, so transaction " +
                                 Redeem::shortForm(sent[0].hash) +
                                 " may have been sent. Check your wallet's activity before trying again; it won't be "
                                 "sent twice.";
    EXPECT_EQ(error, RedeemError::refused(expected));
    ASSERT_TRUE(error);
    EXPECT_EQ(Redeem::plain(*error), expected);
    ASSERT_EQ(persisted.size(), 1u) << "journalled before it was sent";
    // The two false flags say that it was not relayed and is not confirmed. Since this is the only
    // save, the lost reply neither cleared nor changed the entry.
    EXPECT_EQ(persisted[0].entries.at(standardCondition), (RedeemJournal::Entry{sent[0].hash, false, false, clock.now()}));
    EXPECT_EQ(journal().pending(standardCondition, clock.now())->reference, sent[0].hash)
        << "the hash worked out from the signed bytes is the one the chain knows";

    // A retry is held back, whether it starts from the plan or from a fresh preparation.
    EXPECT_EQ(failure(plan), RedeemError::refused("This collection is already on its way. Wait for it to confirm."));
    EXPECT_EQ(errorOf<RedeemError>([&] { collector().prepare({ctfMarket(standardCondition, "A", 10'000'000, 0, 10)}); }),
              RedeemError::refused("Collecting 'A' is already on its way (" + Redeem::shortForm(sent[0].hash) +
                                   "). Wait for it to confirm."));
    EXPECT_EQ(chain.sent().size(), 1u);
}

TEST_F(WalletCollectTest, ACallOutsideTheAllowListIsRefusedWhereverItIsHandedIn) {
    // A well-formed token transfer. It is refused because this function on this contract is not on
    // the allow list, not because the call is malformed.
    const ContractCall transfer{
        PC::pUSD,
        ABI::call("transfer(address,uint256)",
                  {ABIValue::address(testing::otherWallet().address()), ABIValue::number(1'000'000)}),
        "pUSD · transfer"};
    const RedeemError refusal =
        RedeemError::notAllowed(std::string("function 0xa9059cbb on ") + PC::pUSD);
    EXPECT_EQ(errorOf<RedeemError>([&] { collector().sendFromWallet(transfer, {standardCondition}, progress); }), refusal);
    for (const auto type : {SignatureType::polyProxy, SignatureType::gnosisSafe, SignatureType::depositWallet}) {
        SCOPED_TRACE(label(type));
        // The call goes straight to relay, past the checks that execute makes on a plan, so relay
        // has to apply the allow list itself, as sendFromWallet does.
        EXPECT_EQ(errorOf<RedeemError>([&] { redeemer(type).relay({transfer}, {standardCondition}, progress); }), refusal);
        const ContractCall redeem = Redeem::ctfRedeem(hexBytes(standardCondition), false);
        // The allowed call comes first, so a check that stopped at the first call of the batch
        // would miss the transfer.
        EXPECT_EQ(errorOf<RedeemError>([&] { redeemer(type).relay({redeem, transfer}, {}, progress); }), refusal)
            << "one bad call in a batch refuses the batch";
    }
    EXPECT_TRUE(chain.sent().empty());
    EXPECT_EQ(chain.node().requests().size(), 0u) << "nothing was even dry-run";
    EXPECT_EQ(relayer.server().requestCount(), 0u);
    EXPECT_TRUE(stages.empty());
    EXPECT_TRUE(journal().entries.empty());
}

TEST_F(WalletCollectTest, APlainKeyNeverRelays) {
    const auto calls = testing::snapshotCalls();
    EXPECT_EQ(errorOf<RedeemError>([&] { redeemer(SignatureType::eoa).relay(calls, {}); }),
              RedeemError::refused("Plain wallets pay their own network fee."));
    // Without a relayer client the missing key is reported, although the account is a plain one
    // here too. The check for the client therefore comes before the check of the account type.
    EXPECT_EQ(errorOf<RedeemError>([&] { redeemer(SignatureType::eoa, false).relay(calls, {}); }),
              RedeemError::refused("Add your Relayer API key in Settings → Collecting winnings."));
    EXPECT_EQ(relayer.server().requestCount(), 0u);
}

}  // namespace
}  // namespace ondrika
