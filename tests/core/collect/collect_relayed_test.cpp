// Collecting end to end through the relayer: proxy wallets, Safes and deposit wallets.
#include <gtest/gtest.h>

#include "core/collect/redeem_wording.h"
#include "core/collect/relayer_payload.h"
#include "core/trading/abi.h"
#include "core/trading/keccak.h"
#include "core/trading/personal_sign.h"
#include "support/decode_failure.h"
#include "collect_fixture.h"

namespace ondrika {
namespace {

using testing::errorOf;
using testing::FakePolygonNode;
using testing::FakeRelayer;
using testing::FakeReply;
using testing::hexBytes;
using testing::snapshot;
using testing::standardCondition;

namespace PC = PolygonContracts;

const std::string otherCondition = "0x" + std::string(62, 'e') + "e3";

class RelayedCollectTest : public testing::CollectTest {
protected:
    // The tests compare whole submitted bodies with stored snapshots, so the relay address, the
    // gas estimate of the proxy call and the clock are pinned here. The collateral is in
    // millionths: 10'000'000 reads back as a new balance of 10.
    RelayedCollectTest() {
        chain.setCollateral(10'000'000);
        relayer.setRelayAddress(testing::snapshotRelay);
        chain.setGas(ABI::selector("proxy((uint8,address,uint256,bytes)[])"), testing::snapshotGas);
        // 1,700,000,000.7 seconds after 1970: the batch deadline is 600 s after the whole second.
        clock.set(fromSecondsSinceEpoch(1'700'000'000.7));
    }

    // The snapshot scenario: one standard market whose approval is missing.
    RedeemPlan plan(SignatureType type) {
        return redeemer(type).prepare({ctfMarket(standardCondition, "Will it rain?", 10'000'000, 0, 10)});
    }
    // Runs the plan on a new Redeemer and hands back the RedeemError it threw, or nothing if it
    // threw none. The journal store is shared, so calling this after another run shows how that
    // run's entry affects a retry.
    std::optional<RedeemError> failure(SignatureType type, const RedeemPlan& plan) {
        return errorOf<RedeemError>([&] { redeemer(type).execute(plan, progress); });
    }
    // The journal as each persist left it: reference and confirmed flag of the market.
    std::vector<std::pair<std::string, bool>> journalSteps(const std::string& id = standardCondition) const {
        // One step is added for each successful save. A save in which the market has no entry
        // becomes an empty reference, so an entry that was removed would still show as a step of
        // its own.
        std::vector<std::pair<std::string, bool>> steps;
        for (const auto& journal : persisted) {
            const auto found = journal.entries.find(id);
            if (found == journal.entries.end()) steps.emplace_back("", false);
            else steps.emplace_back(found->second.reference, found->second.confirmed);
        }
        return steps;
    }
};

TEST_F(RelayedCollectTest, AProxyWalletRelaysOneSignedBatchThroughTheFactory) {
    const RedeemPlan prepared = plan(SignatureType::polyProxy);
    // Drops whatever was saved during preparation, so that journalSteps lists the saves of the
    // execution alone.
    persisted.clear();
    const RedeemResult result = redeemer(SignatureType::polyProxy).execute(prepared, progress);

    // The missing approval and the redeem call travel in one batch, which is why a single body and
    // a single chain hash are expected.
    EXPECT_EQ(relayer.submittedBodies(), std::vector<std::string>{snapshot("proxy_payload.json")});
    EXPECT_EQ(result.transactionHashes, std::vector<std::string>{FakeRelayer::chainHash(1)});
    EXPECT_DOUBLE_EQ(result.collected, 10);
    EXPECT_EQ(result.newBalance, 10);
    const std::string id = FakeRelayer::transactionID(1);
    EXPECT_EQ(stages, (std::vector<RedeemStage>{RedeemStage::checking(), RedeemStage::signing(),
                                                RedeemStage::submitted(id), RedeemStage::confirmed(FakeRelayer::chainHash(1))}));
    // Journalled before it was submitted, under the hash of the body the relayer received.
    const std::string bodyHash = Hex::encode(Keccak::hash(relayer.submittedBodies().at(0)));
    // The reference moves on as more is known: the hash of the body before submission, the
    // relayer's transaction id once it answers, and the chain hash on confirmation. The confirmed
    // flag turns true only with the last.
    EXPECT_EQ(journalSteps(), (std::vector<std::pair<std::string, bool>>{
                                  {bodyHash, false}, {id, false}, {FakeRelayer::chainHash(1), true}}));
    EXPECT_TRUE(journal().entries.at(standardCondition).viaRelayer);

    // The dry run and the gas estimate went from the signer to the proxy factory.
    const Bytes data = RelayerPayload::proxyData(prepared.calls());
    std::size_t checked = 0;
    for (const auto& request : chain.node().requests()) {
        const std::string method = request.value("method", "");
        // A dry run is told from a plain contract read by its "from" field. Both kinds of read use
        // eth_call, so the method name alone would also count reads such as balances.
        if (method != "eth_estimateGas" && !(method == "eth_call" && request.at("params").at(0).contains("from"))) continue;
        const auto& object = request.at("params").at(0);
        EXPECT_EQ(object.at("from"), testing::testWallet().address());
        EXPECT_EQ(object.at("to"), PC::proxyFactory);
        EXPECT_EQ(object.at("data"), Hex::encode(data));
        ++checked;
    }
    // One dry run and one gas estimate. The count also keeps the loop from passing without having
    // checked anything.
    EXPECT_EQ(checked, 2u);
    const auto params = relayer.server().requests("/v1/account/transactions/params");
    ASSERT_EQ(params.size(), 1u);
    EXPECT_EQ(params[0].queryValue("type"), "PROXY");

    // The same plan handed in again once it has confirmed is refused before anything is signed.
    EXPECT_EQ(failure(SignatureType::polyProxy, prepared),
              RedeemError::refused("These winnings are already collected, so nothing was sent."));
    EXPECT_EQ(relayer.submittedBodies().size(), 1u);
}

// The approval and the redeem call make two calls, which a Safe sends as one MultiSend
// transaction. Its dry run is that signed transaction itself, and no gas estimate is asked for.
TEST_F(RelayedCollectTest, ASafeRelaysAMultiSendBatchAfterItsOwnDryRunSucceeds) {
    const RedeemPlan prepared = plan(SignatureType::gnosisSafe);
    const RedeemResult result = redeemer(SignatureType::gnosisSafe).execute(prepared, progress);
    EXPECT_EQ(relayer.submittedBodies(), std::vector<std::string>{snapshot("safe_payload_multisend.json")});
    EXPECT_EQ(result.transactionHashes, std::vector<std::string>{FakeRelayer::chainHash(1)});

    // The Safe's dry run executes the signed transaction on the Safe itself, from the signer.
    const auto signed_ = RelayerPayload::safeSignature(funderFor(SignatureType::gnosisSafe), prepared.calls(),
                                                       testing::testWallet(), "31");
    const Bytes exec = RelayerPayload::execTransaction(signed_.transaction.to, signed_.transaction.data,
                                                       signed_.transaction.operation, signed_.signature);
    // The first four bytes of the call data are the function selector, by which the fake chain
    // counts its calls.
    EXPECT_EQ(chain.calls(Bytes(exec.begin(), exec.begin() + 4)), 1u);
    EXPECT_EQ(chain.count("eth_estimateGas"), 0u);
}

TEST_F(RelayedCollectTest, ASafeSubmitsTheSignedTransactionItDryRan) {
    const RedeemPlan prepared = plan(SignatureType::gnosisSafe);
    redeemer(SignatureType::gnosisSafe).execute(prepared, progress);
    const auto bodies = relayer.submitted();
    ASSERT_EQ(bodies.size(), 1u);
    // Rebuilds the execTransaction call from the submitted JSON alone. The operation arrives as
    // text there, so it is parsed back to a number before encoding.
    const Bytes exec = RelayerPayload::execTransaction(bodies[0]["to"].get<std::string>(), hexBytes(bodies[0]["data"]),
                                                       static_cast<std::uint8_t>(std::stoi(
                                                           bodies[0]["signatureParams"]["operation"].get<std::string>())),
                                                       hexBytes(bodies[0]["signature"]));
    std::vector<Bytes> dryRuns;
    for (const auto& request : chain.node().requests()) {
        if (request.value("method", "") == "eth_call" && request.at("params").at(0).contains("from")) {
            dryRuns.push_back(hexBytes(request.at("params").at(0).at("data")));
        }
    }
    // Exactly one dry run, equal byte for byte to what was submitted. Signing another transaction
    // after the check would break the match.
    EXPECT_EQ(dryRuns, std::vector<Bytes>{exec});
}

TEST_F(RelayedCollectTest, ALostReplyToTheSubmissionLeavesTheBatchPendingAndNeverSaysNothingWasSent) {
    // With the approval already in place the plan holds the redeem call alone.
    chain.approve(PC::conditionalTokens, PC::ctfAdapter);
    const RedeemPlan prepared = plan(SignatureType::polyProxy);
    FakeReply lost = FakeReply::json(R"({"transactionID":"0190b317-a1d3-7bec-9b91-eeb6dcd3a601","state":"STATE_NEW"})");
    // The relayer receives the request, but its answer is cut off, so the sender cannot tell
    // whether the batch was accepted. The transaction id in this reply must therefore not turn up
    // in the journal.
    lost.dropBody = true;
    relayer.server().enqueue("/submit", lost);
    persisted.clear();

    const auto error = failure(SignatureType::polyProxy, prepared);
    const std::string expected =
        "The connection dropped before Polymarket's relayer answered, so the collection may have been sent. Check "
        "your Polymarket activity before trying again; it won't be sent twice.";
    EXPECT_EQ(error, RedeemError::refused(expected));
    ASSERT_TRUE(error);
    // The plain wording has to pass this message through unchanged, since an added remark that
    // nothing was collected could be false here.
    EXPECT_EQ(Redeem::plain(*error), expected);
    const auto submitted = relayer.server().requests("/submit");
    ASSERT_EQ(submitted.size(), 1u);
    const std::string bodyHash = Hex::encode(Keccak::hash(submitted[0].body));
    // A single save: the entry keeps the body hash because no id ever came back to replace it, and
    // it is not cleared, because the batch may be on its way.
    EXPECT_EQ(journalSteps(), (std::vector<std::pair<std::string, bool>>{{bodyHash, false}}));
    EXPECT_TRUE(journal().entries.at(standardCondition).viaRelayer);

    // A retry is held back: the relayer does not know the body's hash, so the entry stays pending.
    EXPECT_EQ(failure(SignatureType::polyProxy, prepared),
              RedeemError::refused("This collection is already on its way. Wait for it to confirm."));
    // Preparing a new plan meets the same pending entry as executing the old one, but its message
    // also names the market and a short form of the body hash.
    EXPECT_EQ(errorOf<RedeemError>([&] { plan(SignatureType::polyProxy); }),
              RedeemError::refused("Collecting 'Will it rain?' is already on its way (" + Redeem::shortForm(bodyHash) +
                                   "). Wait for it to confirm."));
    EXPECT_EQ(relayer.server().requests("/submit").size(), 1u);
}

TEST_F(RelayedCollectTest, ASafeWhoseDryRunAnswersFalseSendsNothing) {
    const RedeemPlan prepared = plan(SignatureType::gnosisSafe);
    // The call itself succeeds and returns a 32-byte zero, which is the ABI's false. Treating the
    // mere absence of a revert as success would let this batch through.
    chain.setCallReply(ABI::selector("execTransaction(address,uint256,bytes,uint8,uint256,uint256,uint256,address,address,bytes)"),
                       FakePolygonNode::resultReply(Hex::encode(UInt256Bytes::from(0))));
    persisted.clear();
    EXPECT_EQ(failure(SignatureType::gnosisSafe, prepared), RedeemError::dryRun("The Safe reported failure."));
    EXPECT_TRUE(relayer.submitted().empty());
    // The dry run comes before the journal entry, so a failure there leaves nothing to undo.
    EXPECT_TRUE(persisted.empty());
}

TEST_F(RelayedCollectTest, ABatchTheJournalCannotHoldFirstIsNeverSubmitted) {
    const RedeemError refused = RedeemError::refused(
        "Couldn't save your winnings journal, so this collection was not sent. Check that Ondrika's data folder can "
        "be written, then try again.");
    // The deposit wallet has to stay last: it changes the relay address, and nothing in the loop
    // puts the snapshot address back for the other kinds.
    for (const auto type : {SignatureType::polyProxy, SignatureType::gnosisSafe, SignatureType::depositWallet}) {
        SCOPED_TRACE(label(type));
        // A deposit wallet's relayer answers for the signer.
        if (type == SignatureType::depositWallet) relayer.setRelayAddress(std::nullopt);
        // The previous round left saving switched off, so it is switched on again before the new
        // store is made. Each kind gets an empty journal, and saving fails only once the plan has
        // been prepared.
        journalSaves = true;
        store = std::make_shared<RedeemJournalStore>(
            RedeemJournal(),
            [this](const RedeemJournal& j) {
                if (!journalSaves) return false;
                persisted.push_back(j);
                return true;
            },
            clock);
        const RedeemPlan prepared = plan(type);
        const auto submittedBefore = relayer.submitted().size();
        journalSaves = false;
        EXPECT_EQ(failure(type, prepared), refused);
        // A deposit wallet's approval goes first, as a batch of its own that leaves no journal trace.
        EXPECT_EQ(relayer.submitted().size() - submittedBefore, type == SignatureType::depositWallet ? 1u : 0u);
        EXPECT_TRUE(journal().entries.empty());
        // A claim succeeds only while nobody else holds the market, so this proves that the failed
        // run released its own. The release after it undoes the claim made by the check.
        EXPECT_TRUE(store->claim({standardCondition})) << "the collection's claim was given back";
        store->release({standardCondition});
    }
}

// A deposit wallet sends the approval and the collection as two batches, each with its own
// signature and its own dry run. Only the second may appear in the journal.
TEST_F(RelayedCollectTest, ADepositWalletRelaysItsApprovalFirstAndJournalsOnlyTheCollection) {
    relayer.setRelayAddress(std::nullopt);  // the relayer answers for the signer
    const RedeemPlan prepared = plan(SignatureType::depositWallet);
    ASSERT_EQ(prepared.approvals.size(), 1u);
    persisted.clear();
    const RedeemResult result = redeemer(SignatureType::depositWallet).execute(prepared, progress);

    EXPECT_EQ(result.transactionHashes, (std::vector<std::string>{FakeRelayer::chainHash(1), FakeRelayer::chainHash(2)}));
    const auto bodies = relayer.submitted();
    ASSERT_EQ(bodies.size(), 2u);
    const std::string wallet = funderFor(SignatureType::depositWallet);
    // The order matters: the relayer must receive the approval first, so batches[i] lines up with
    // bodies[i] in the loop.
    const std::vector<std::vector<ContractCall>> batches = {prepared.approvals, prepared.items[0].calls};
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const Json& body = bodies[i];
        EXPECT_EQ(body["type"], "WALLET");
        EXPECT_EQ(body["to"], PC::depositWalletFactory);
        EXPECT_EQ(body["depositWalletParams"]["depositWallet"], wallet);
        // The clock stands at 1,700,000,000.7 s. The fraction is dropped before 600 s are added,
        // which gives 1700000600; the digest below has to use the same number.
        EXPECT_EQ(body["depositWalletParams"]["deadline"], "1700000600");
        ASSERT_EQ(body["depositWalletParams"]["calls"].size(), 1u);
        EXPECT_EQ(body["depositWalletParams"]["calls"][0]["data"], Hex::encode(batches[i][0].data));
        const Bytes digest = RelayerPayload::batchTypedData(wallet, "31", 1'700'000'600, batches[i]).digest();
        // The signature belongs to the test wallet's key, while the batch names the deposit
        // wallet. Recovering the signer from the recomputed digest proves that wallet, nonce,
        // deadline and calls were all part of what was signed.
        EXPECT_EQ(EthWallet::recoverAddress(digest, hexBytes(body["signature"])), testing::testWallet().address());
    }
    // The approval batch left no trace; the collection went pending, then confirmed.
    EXPECT_EQ(journalSteps(), (std::vector<std::pair<std::string, bool>>{
                                  {Hex::encode(Keccak::hash(relayer.submittedBodies().at(1))), false},
                                  {FakeRelayer::transactionID(2), false},
                                  {FakeRelayer::chainHash(2), true}}));
    // Each call was dry-run from the deposit wallet itself.
    std::size_t dryRuns = 0;
    for (const auto& request : chain.node().requests()) {
        if (request.value("method", "") == "eth_call" && request.at("params").at(0).contains("from")) {
            EXPECT_EQ(request.at("params").at(0).at("from"), wallet);
            ++dryRuns;
        }
    }
    EXPECT_EQ(dryRuns, 2u);
}

TEST_F(RelayedCollectTest, AFailedStatusReadCountsAsAPollAndAHashlessConfirmationReturnsTheID) {
    chain.approve(PC::conditionalTokens, PC::ctfAdapter);
    const RedeemPlan prepared = plan(SignatureType::gnosisSafe);
    // This state carries no transaction hash, so the relayer's own id has to stand in as the
    // result and as the journal reference.
    relayer.setStates({{{"state", "STATE_CONFIRMED"}}});
    const std::string id = FakeRelayer::transactionID(1);
    // The queued 503 answers the first status read, and the scripted state answers the second.
    // That makes two reads with one pause of 3 s between them, and the collection still confirms.
    relayer.server().enqueue("/v1/account/transactions/" + id, FakeReply::json(R"({"error": "busy"})", 503));
    const RedeemResult result = redeemer(SignatureType::gnosisSafe).execute(prepared, progress);
    EXPECT_EQ(result.transactionHashes, std::vector<std::string>{id});
    EXPECT_EQ(sleeper.pauses(), std::vector<double>{3.0});
    EXPECT_EQ(relayer.server().requests("/v1/account/transactions/" + id).size(), 2u);
    EXPECT_EQ(journal().entries.at(standardCondition), (RedeemJournal::Entry{id, true, true, clock.now()}));
    EXPECT_EQ(relayer.submittedBodies(), std::vector<std::string>{snapshot("safe_payload_one_call.json")})
        << "a single call goes to its contract as it is";
}

TEST_F(RelayedCollectTest, ADepositWalletRefusesARelayerThatAnswersForAnotherSigner) {
    const RedeemPlan prepared = plan(SignatureType::depositWallet);
    // Changed after the plan was prepared, so it is the execution that has to notice the wrong
    // signer, before it submits the approval batch.
    relayer.setRelayAddress("0x9999999999999999999999999999999999999999");
    EXPECT_EQ(failure(SignatureType::depositWallet, prepared),
              RedeemError::mismatch("The relayer answered for a different signer. Nothing was sent."));
    EXPECT_TRUE(relayer.submitted().empty());
}

// What each kind of account dry-runs: the proxy call, the Safe's execTransaction, each call.
Bytes dryRunSelector(SignatureType type) {
    switch (type) {
    case SignatureType::polyProxy:
        return ABI::selector("proxy((uint8,address,uint256,bytes)[])");
    case SignatureType::gnosisSafe:
        return ABI::selector("execTransaction(address,uint256,bytes,uint8,uint256,uint256,uint256,address,address,bytes)");
    default:
        return Redeem::ctfRedeemSelector();
    }
}

// The same outcomes for every kind of relayed account.
TEST_F(RelayedCollectTest, DryRunRefusalFailureAndTimeOutLeaveTheJournalAsTheyShould) {
    relayer.setRelayAddress(std::nullopt);
    // The first script captures this variable by reference, so the loop has to set it before a
    // script runs; otherwise the revert would be placed on another account kind's selector.
    SignatureType type = SignatureType::polyProxy;
    struct Case {
        const char* name;
        std::function<void()> script;
        std::function<RedeemError(const std::string& id)> error;
        std::size_t submissions;  // of the collection batch
        std::optional<bool> entry;  // nullopt: no entry; else its confirmed flag
        std::size_t pauses;
    };
    // The entry tells the outcomes apart. A dry run that reverts never creates one and a failed
    // batch has its entry cleared, so the market can be collected again. A batch with no final
    // state keeps an unconfirmed entry, because it may still go through.
    const Case cases[] = {
        {"a reverting dry run", [&] { chain.revert(dryRunSelector(type), "not resolved"); },
         [](const std::string&) { return RedeemError::dryRun("execution reverted: not resolved (0x08c379a0)"); }, 0,
         std::nullopt, 0},
        {"a failed batch with a message",
         [&] { relayer.setStates({{{"state", "STATE_NEW"}}, {{"state", "STATE_FAILED"}, {"error_msg", "out of gas"}}}); },
         [](const std::string&) {
             return RedeemError::refused("Polymarket's relayer couldn't complete it: out of gas. Nothing was collected.");
         },
         1, std::nullopt, 1},
        {"an invalid batch without a message", [&] { relayer.setStates({{{"state", "STATE_INVALID"}}}); },
         [](const std::string&) { return RedeemError::refused("Polymarket's relayer couldn't complete it. Nothing was collected."); },
         1, std::nullopt, 0},
        {"no final state after a hundred reads", [&] { relayer.setStates({{{"state", "STATE_MINED"}}}); },
         [](const std::string&) {
             // STATE_MINED is not final, so reading goes on until the limit. Each of the hundred
             // reads is followed by a pause, the last one included.
             return RedeemError::refused(
                 "Still waiting for Polygon to confirm. Check again in a few minutes; it won't be sent twice.");
         },
         1, false, 100},
    };
    for (const auto kind : {SignatureType::polyProxy, SignatureType::gnosisSafe, SignatureType::depositWallet}) {
        type = kind;
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(label(type)) + ": " + c.name);
            // A fresh journal, relayer script and chain for each run.
            store = std::make_shared<RedeemJournalStore>(
                RedeemJournal(), [this](const RedeemJournal& j) {
                    persisted.push_back(j);
                    return true;
                }, clock);
            relayer.setStates({});
            chain.approve(PC::conditionalTokens, PC::ctfAdapter);  // one batch per collection
            const RedeemPlan prepared = plan(type);
            ASSERT_TRUE(prepared.approvals.empty());
            // The script runs after preparation, so the plan is always built on a healthy chain
            // and the fault is met during execution.
            c.script();
            // The relayer and the sleeper live through all the runs and their counts keep growing,
            // so each case is measured by the difference from here.
            const auto submittedBefore = relayer.submitted().size();
            const auto pausesBefore = sleeper.pauses().size();

            const auto error = failure(type, prepared);
            // Relayer ids are numbered by submission, so the total so far gives the id of the
            // latest batch. A case that submits nothing has no entry and makes no use of it.
            const std::string id = FakeRelayer::transactionID(static_cast<int>(relayer.submitted().size()));
            EXPECT_EQ(error, c.error(id));
            EXPECT_EQ(relayer.submitted().size() - submittedBefore, c.submissions);
            EXPECT_EQ(sleeper.pauses().size() - pausesBefore, c.pauses);
            const auto entries = journal().entries;
            ASSERT_EQ(entries.count(standardCondition), c.entry ? 1u : 0u);
            if (c.entry) {
                // The expected entry holds the reference, the relayer flag, the confirmed flag and
                // the time. The time still equals clock.now() after a hundred pauses, so pausing
                // does not move the fake clock.
                EXPECT_EQ(entries.at(standardCondition), (RedeemJournal::Entry{id, true, *c.entry, clock.now()}));
            }
            // The chain outlives the case, so a revert left in place would also stop the dry runs
            // of the cases after it.
            chain.stopReverting(dryRunSelector(type));
        }
    }
}

}  // namespace
}  // namespace ondrika
