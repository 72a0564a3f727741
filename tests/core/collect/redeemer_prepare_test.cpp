#include <gtest/gtest.h>

#include <type_traits>

#include "core/collect/redeem_wording.h"
#include "core/trading/abi.h"
#include "support/decode_failure.h"
#include "collect_fixture.h"

namespace ondrika {
namespace {

using testing::errorOf;
using testing::FakePolygonNode;
using testing::FakeRelayer;
using testing::FakeReply;
using testing::hexBytes;
using testing::negRiskCondition;
using testing::standardCondition;
using testing::v2Condition;

namespace PC = PolygonContracts;

const std::string preparedOtherCondition = "0x" + std::string(62, 'e') + "e3";
constexpr std::uint64_t weiPerGwei = 1'000'000'000;

class PrepareTest : public testing::CollectTest {
protected:
    std::optional<RedeemError> failure(const Redeemer& collector, const std::vector<WinningMarket>& markets) {
        return errorOf<RedeemError>([&] { collector.prepare(markets); });
    }
    void record(const std::string& id, const std::string& reference, bool viaRelayer) {
        store->record({id}, reference, viaRelayer, false);
        persisted.clear();
    }
};

TEST(Redeemer, KeepsOnlyASleeperAndClockThatLiveOn) {
    // The collector is a value copied into the worker that sends; a sleeper or clock made for the
    // call would be gone before the first confirmation read.
    using testing::FakeClock;
    using testing::FakeSleeper;
    using Journal = std::shared_ptr<RedeemJournalStore>;
    using Relayer = std::optional<RelayerClient>;
    EXPECT_FALSE((std::is_constructible_v<Redeemer, TradingAccount, PolygonRPC, Relayer, Journal, FakeSleeper>));
    EXPECT_FALSE(
        (std::is_constructible_v<Redeemer, TradingAccount, PolygonRPC, Relayer, Journal, FakeSleeper&, FakeClock>));
    EXPECT_TRUE(
        (std::is_constructible_v<Redeemer, TradingAccount, PolygonRPC, Relayer, Journal, FakeSleeper&, FakeClock&>));
}

// ---- the account ----

TEST_F(PrepareTest, RefusesAnAccountThatCannotCollectBeforeReadingAnything) {
    const auto market = ctfMarket(standardCondition, "Rain?", 10'000'000, 0, 10);
    const std::string signer = testing::testWallet().address();
    struct Case {
        const char* name;
        Redeemer collector;
        std::string text;
    };
    const Case cases[] = {
        {"a plain key whose funder is another address",
         Redeemer(TradingAccount(testing::testWallet(), funderFor(SignatureType::gnosisSafe), SignatureType::eoa),
                  chain.client(), std::nullopt, store),
         "For a plain wallet key, the wallet address must be the key's own address."},
        {"a Safe without a relayer key", redeemer(SignatureType::gnosisSafe, false),
         "Add your Relayer API key in Settings → Collecting winnings to collect from this account. It's free: "
         "Polymarket's relayer pays the network fee."},
        {"a relayer key of another signer",
         redeemer(SignatureType::depositWallet,
                  relayer.client(RelayerCredentials("key-1234", "0x9999999999999999999999999999999999991234"))),
         "That Relayer API key belongs to 0x9999…1234, but your connected key signs as " + signer.substr(0, 6) + "…" +
             signer.substr(38) + ". Create the Relayer API key while signed in to this Polymarket account."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failure(c.collector, {market}), RedeemError::refused(c.text));
    }
    EXPECT_TRUE(chain.node().requests().empty());
    EXPECT_EQ(relayer.server().requestCount(), 0u);
}

TEST_F(PrepareTest, NoMarketsGiveAnEmptyGaslessPlanForEveryKind) {
    for (const auto type : allSignatureTypes) {
        SCOPED_TRACE(label(type));
        const RedeemPlan plan = redeemer(type).prepare({});
        EXPECT_TRUE(plan.items.empty());
        EXPECT_TRUE(plan.approvals.empty());
        EXPECT_EQ(plan.route, RedeemRoute::gasless());
        EXPECT_EQ(plan.accountType, type);
        EXPECT_EQ(plan.total(), 0);
    }
    EXPECT_TRUE(chain.node().requests().empty());
}

// ---- one market ----

TEST_F(PrepareTest, PlansAStandardMarketFromWhatTheChainSays) {
    const auto market = ctfMarket(standardCondition, "Will it rain?", 12'500'000, 3'000'000, 12.5);
    const RedeemPlan plan = redeemer(SignatureType::gnosisSafe).prepare({market});
    ASSERT_EQ(plan.items.size(), 1u);
    EXPECT_EQ(plan.items[0].payout, 12'500'000u) << "only the winning outcome pays";
    EXPECT_EQ(plan.items[0].calls, std::vector<ContractCall>{Redeem::ctfRedeem(hexBytes(standardCondition), false)});
    EXPECT_EQ(plan.items[0].sentence(), "Collect $12.50 from 'Will it rain?' into your Polymarket balance");
    EXPECT_EQ(plan.approvals, std::vector<ContractCall>{Redeem::approval(PC::conditionalTokens, PC::ctfAdapter)});
    EXPECT_EQ(plan.route, RedeemRoute::gasless());
    EXPECT_EQ(plan.total(), 12.5);
    EXPECT_EQ(plan.steps(), 1);
    EXPECT_EQ(plan.routeText(), "Gasless: Polymarket's relayer pays the network fee.");
    EXPECT_EQ(plan.notes(), std::vector<std::string>{"First time only: lets Polymarket's redeem contract move these shares."});

    // One read after another: balances, the payout vector, then the approval.
    EXPECT_EQ(chain.methods(), std::vector<std::string>(5, "eth_call"));
    EXPECT_EQ(chain.calls(ABI::selector("balanceOfBatch(address[],uint256[])")), 1u);
    EXPECT_EQ(chain.calls(ABI::selector("payoutNumerators(bytes32,uint256)")), 2u);
    EXPECT_EQ(chain.calls(ABI::selector("isApprovedForAll(address,address)")), 1u);
    EXPECT_TRUE(persisted.empty()) << "preparing records nothing new";
    EXPECT_EQ(relayer.server().requestCount(), 0u);
}

TEST_F(PrepareTest, PlansAV2MarketWithTheBalancesReadOnChain) {
    const auto market = v2Market(v2Condition, "V2 market", 4'000'000, 1'000'000, 3);
    chain.setV2Payout(testing::v2Position(v2Condition, 0), 1, 2);  // half of each Yes share
    chain.setV2Payout(testing::v2Position(v2Condition, 1), 1, 1);
    const RedeemPlan plan = redeemer(SignatureType::polyProxy).prepare({market});
    ASSERT_EQ(plan.items.size(), 1u);
    EXPECT_EQ(plan.items[0].payout, 3'000'000u);
    const Bytes id = hexBytes(v2Condition);
    EXPECT_EQ(plan.items[0].calls,
              (std::vector<ContractCall>{Redeem::v2Redeem(id, 0, 4'000'000), Redeem::v2Redeem(id, 1, 1'000'000)}));
    EXPECT_EQ(plan.approvals, std::vector<ContractCall>{Redeem::approval(PC::positionManager, PC::router)});
}

TEST_F(PrepareTest, SkipsMarketsThatAreCollectedOrNotSettledAndRefusesMissingIds) {
    struct Case {
        const char* name;
        std::function<WinningMarket()> market;
        std::optional<std::string> skipped;  // else: planned
        std::optional<RedeemError> error;
    };
    const Case cases[] = {
        {"both balances 0", [&] { return ctfMarket(standardCondition, "Done", 0, 0, 10); },
         "'Done' is already collected.", std::nullopt},
        {"a denominator of 0",
         [&] {
             auto m = ctfMarket(standardCondition, "Later", 5'000'000, 0, 5);
             settle(standardCondition, {}, 0);
             return m;
         },
         "'Later' isn't settled on Polygon yet. Try again later.", std::nullopt},
        {"a V2 market with nothing left", [&] { return v2Market(v2Condition, "V2 done", 0, 0, 2); },
         "'V2 done' is already collected.", std::nullopt},
        {"no opposite token id",
         [&] {
             auto m = ctfMarket(standardCondition, "Broken", 5'000'000, 0, 5);
             m.positions[0].oppositeTokenID = "";
             return m;
         },
         std::nullopt, RedeemError::mismatch("Missing a token ID for 'Broken'.")},
        {"a token id that is no number",
         [&] {
             auto m = ctfMarket(standardCondition, "Broken", 5'000'000, 0, 5);
             m.positions[0].tokenID = "0xabc";
             return m;
         },
         std::nullopt, RedeemError::mismatch("Missing a token ID for 'Broken'.")},
        {"a condition id that is not 32 bytes",
         [&] {
             auto m = ctfMarket(standardCondition, "Short", 5'000'000, 0, 5);
             m.conditionID = "0x1234";
             return m;
         },
         std::nullopt, RedeemError::notAllowed("bad condition ID")},
        {"a payout that overflows",
         [&] {
             auto m = ctfMarket(standardCondition, "Huge", 1ull << 40, 0, 5);
             settle(standardCondition, {1ull << 30, 0}, 1);
             return m;
         },
         std::nullopt, RedeemError::mismatch("Couldn't work out the payout for 'Huge'.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const WinningMarket market = c.market();
        if (c.error) {
            EXPECT_EQ(failure(redeemer(SignatureType::gnosisSafe), {market}), c.error);
            continue;
        }
        const RedeemPlan plan = redeemer(SignatureType::gnosisSafe).prepare({market});
        EXPECT_TRUE(plan.items.empty());
        EXPECT_TRUE(plan.approvals.empty()) << "no approval for a market that is not collected";
        EXPECT_EQ(plan.skipped, std::vector<std::string>{*c.skipped});
        EXPECT_EQ(plan.notes(), plan.skipped);
    }
}

TEST_F(PrepareTest, CrossChecksTheChainWithTheDataServiceWithinOnePercent) {
    struct Case {
        const char* name;
        std::uint64_t yes, no;  // Yes pays 1 per share, No nothing
        double apiValue;
        const char* outcome;  // "planned", "silent", "not settled", or the mismatch text
    };
    const Case cases[] = {
        {"10.00 against 10.09: within 0.1009", 10'000'000, 0, 10.09, "planned"},
        {"10.00 against 9.91", 10'000'000, 0, 9.91, "planned"},
        {"10.00 against 10.20", 10'000'000, 0, 10.20,
         "Polymarket shows $10.20 for 'M' but Polygon shows $10.00. Nothing was sent. Refresh and try again."},
        {"a cent of allowance for small sums", 5'000, 0, 0.014, "planned"},
        {"more than a cent off a small sum", 5'000, 0, 0.016,
         "Polymarket shows $0.02 for 'M' but Polygon shows $0.01. Nothing was sent. Refresh and try again."},
        {"nothing on chain, 0.005 expected", 0, 7'000'000, 0.005, "silent"},  // below what winnings offer
        {"nothing on chain, 0.50 expected", 0, 7'000'000, 0.50, "not settled"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WinningMarket market = ctfMarket(standardCondition, "M", c.yes, c.no, 1);
        market.positions[0].size = c.apiValue;
        const std::string outcome = c.outcome;
        if (outcome == "planned" || outcome == "silent" || outcome == "not settled") {
            const RedeemPlan plan = redeemer(SignatureType::polyProxy).prepare({market});
            EXPECT_EQ(plan.items.size(), outcome == "planned" ? 1u : 0u);
            EXPECT_EQ(plan.skipped.size(), outcome == "not settled" ? 1u : 0u);
            if (outcome == "not settled") {
                EXPECT_EQ(plan.skipped[0], "'M' isn't settled on Polygon yet. Try again later.");
            }
        } else {
            EXPECT_EQ(failure(redeemer(SignatureType::polyProxy), {market}), RedeemError::mismatch(outcome));
        }
    }
}

// ---- approvals ----

TEST_F(PrepareTest, AsksForEachMissingApprovalOnceInMarketOrder) {
    const auto first = ctfMarket(standardCondition, "A", 1'000'000, 0, 1);
    const auto second = ctfMarket(preparedOtherCondition, "B", 2'000'000, 0, 2);
    const auto negRisk = ctfMarket(negRiskCondition, "C", 3'000'000, 0, 3, true);

    RedeemPlan plan = redeemer(SignatureType::gnosisSafe).prepare({first, second});
    EXPECT_EQ(plan.approvals, std::vector<ContractCall>{Redeem::approval(PC::conditionalTokens, PC::ctfAdapter)});
    EXPECT_EQ(chain.calls(ABI::selector("isApprovedForAll(address,address)")), 1u);

    plan = redeemer(SignatureType::gnosisSafe).prepare({negRisk, first});
    EXPECT_EQ(plan.approvals, (std::vector<ContractCall>{Redeem::approval(PC::conditionalTokens, PC::negRiskCtfAdapter),
                                                         Redeem::approval(PC::conditionalTokens, PC::ctfAdapter)}));
    EXPECT_EQ(plan.calls().size(), 4u);
    EXPECT_EQ(plan.calls()[2].to, PC::negRiskCtfAdapter) << "approvals first, then items in order";

    chain.approve(PC::conditionalTokens, PC::negRiskCtfAdapter);
    plan = redeemer(SignatureType::gnosisSafe).prepare({negRisk, first});
    EXPECT_EQ(plan.approvals, std::vector<ContractCall>{Redeem::approval(PC::conditionalTokens, PC::ctfAdapter)});

    chain.setCallReply(ABI::selector("isApprovedForAll(address,address)"), FakePolygonNode::resultReply("0x01"));
    EXPECT_EQ(failure(redeemer(SignatureType::gnosisSafe), {first}), RedeemError::rpc("Unexpected approval reply"));
}

// ---- the POL fee of a plain key ----

TEST_F(PrepareTest, APlainKeyPaysAnEstimatedFeeInPOL) {
    const Bytes redeemSelector = Redeem::ctfRedeemSelector();
    const auto first = ctfMarket(standardCondition, "A", 1'000'000, 0, 1);
    const auto second = ctfMarket(preparedOtherCondition, "B", 2'000'000, 0, 2);
    chain.setGas(Redeem::approvalSelector(), 50'000);
    chain.setGas(redeemSelector, 200'000);

    // With an approval missing, the redeem calls cannot be estimated: 350,000 each.
    RedeemPlan plan = redeemer(SignatureType::eoa).prepare({first, second});
    EXPECT_EQ(chain.count("eth_estimateGas"), 1u);
    const double maxFee = 100.0 * weiPerGwei;  // tip 30 gwei + 2 x base 35 gwei
    EXPECT_EQ(plan.route, RedeemRoute::pol((50'000 + 700'000) * 1.25 * maxFee / 1e18, 1.0));
    EXPECT_EQ(plan.steps(), 3);
    EXPECT_EQ(plan.notes(), (std::vector<std::string>{"First time only: lets Polymarket's redeem contract move these shares.",
                                                     "Your wallet sends 3 transactions, one after the other."}));

    chain.approve(PC::conditionalTokens, PC::ctfAdapter);
    const auto before = chain.count("eth_estimateGas");
    plan = redeemer(SignatureType::eoa).prepare({first, second});
    EXPECT_EQ(chain.count("eth_estimateGas") - before, 2u) << "both redeem calls estimated";
    EXPECT_EQ(plan.route, RedeemRoute::pol(400'000 * 1.25 * maxFee / 1e18, 1.0));
    for (const auto& request : chain.node().requests()) {
        if (request.value("method", "") != "eth_estimateGas") continue;
        EXPECT_EQ(request.at("params").at(0).at("from"), funderFor(SignatureType::eoa));
    }
}

TEST_F(PrepareTest, TheFeeOf400kGasAt100GweiIs5CentsOfPOLAndTheRouteTellsWhenItIsShort) {
    const auto market = ctfMarket(standardCondition, "A", 1'000'000, 0, 1);
    chain.approve(PC::conditionalTokens, PC::ctfAdapter);
    chain.setGas(Redeem::ctfRedeemSelector(), 400'000);
    chain.setPOLBalance("0x8e1bc9bf040000");               // 0.04 POL
    const RedeemPlan plan = redeemer(SignatureType::eoa).prepare({market});
    ASSERT_EQ(plan.route.kind, RedeemRoute::Kind::pol);
    EXPECT_DOUBLE_EQ(plan.route.fee, 0.05);
    EXPECT_DOUBLE_EQ(plan.route.balance, 0.04);
    EXPECT_FALSE(plan.canPay());
    EXPECT_EQ(plan.routeText(),
              "Needs about 0.0500 POL for the network fee; your wallet has 0.0400 POL. Add POL to your wallet and try again.");
    EXPECT_EQ(plan.steps(), 1);
    EXPECT_TRUE(plan.notes().empty()) << "one transaction needs no note";

    RedeemPlan covered = plan;
    covered.route = RedeemRoute::pol(0.05, 0.05);
    EXPECT_TRUE(covered.canPay());
    EXPECT_EQ(covered.routeText(), "Paid in POL from your wallet: about 0.0500 POL network fee. You have 0.0500 POL.");

    chain.node().setResult("eth_estimateGas", 5);
    EXPECT_EQ(failure(redeemer(SignatureType::eoa), {market}), RedeemError::rpc("Unexpected eth_estimateGas reply"));
    chain.node().setResult("eth_estimateGas", "lots");
    EXPECT_EQ(failure(redeemer(SignatureType::eoa), {market}), RedeemError::rpc("Unexpected eth_estimateGas value lots"));
}

TEST_F(PrepareTest, ADepositWalletWithAnApprovalGoesInTwoSteps) {
    const auto market = ctfMarket(standardCondition, "A", 1'000'000, 0, 1);
    const RedeemPlan plan = redeemer(SignatureType::depositWallet).prepare({market});
    EXPECT_EQ(plan.steps(), 2);
    EXPECT_EQ(plan.notes(), (std::vector<std::string>{"First time only: lets Polymarket's redeem contract move these shares.",
                                                     "This goes in two steps: the one-time permission, then the collection."}));
    EXPECT_EQ(plan.route, RedeemRoute::gasless());
    EXPECT_EQ(chain.count("eth_estimateGas"), 0u) << "no fee is read for a gas-free account";
}

// ---- the journal ----

TEST_F(PrepareTest, SettlesAPendingEntryByAskingTheChainOrTheRelayer) {
    const std::string hash = "0x" + std::string(60, '1') + "abcd";
    const char* const kOnItsWay = "on its way";
    struct After {
        bool kept;
        bool confirmed;
        std::optional<std::string> reference;  // nullopt: the one recorded before
    };
    struct Case {
        const char* name;
        SignatureType account;
        bool viaRelayer;
        std::function<void(const std::string& reference)> script;  // the receipt or the relayer's answer
        const char* outcome;                                        // "collected", "planned" or kOnItsWay
        After after;
    };
    const Case cases[] = {
        {"a successful receipt", SignatureType::eoa, false, [&](auto&) { chain.setReceipt(hash, true); }, "collected",
         {true, true, std::nullopt}},
        {"a reverted receipt", SignatureType::eoa, false, [&](auto&) { chain.setReceipt(hash, false); }, "planned",
         {false, false, std::nullopt}},
        {"no receipt yet", SignatureType::eoa, false, [&](auto&) { chain.setReceipt(hash, std::nullopt); }, kOnItsWay,
         {true, false, std::nullopt}},
        {"a relayer entry of a plain key", SignatureType::eoa, true, [](auto&) {}, kOnItsWay, {true, false, std::nullopt}},
        {"confirmed by the relayer with a hash", SignatureType::gnosisSafe, true,
         [&](auto&) { relayer.setStates({{{"state", "STATE_CONFIRMED"}, {"transactionHash", "0xchain"}}}); },
         "collected", {true, true, "0xchain"}},
        {"confirmed by the relayer without a hash", SignatureType::gnosisSafe, true,
         [&](auto&) { relayer.setStates({{{"state", "STATE_CONFIRMED"}}}); }, "collected", {true, true, std::nullopt}},
        {"failed on the relayer", SignatureType::polyProxy, true,
         [&](auto&) { relayer.setStates({{{"state", "STATE_FAILED"}}}); }, "planned", {false, false, std::nullopt}},
        {"invalid on the relayer", SignatureType::depositWallet, true,
         [&](auto&) { relayer.setStates({{{"state", "STATE_INVALID"}}}); }, "planned", {false, false, std::nullopt}},
        {"still mined on the relayer", SignatureType::gnosisSafe, true,
         [&](auto&) { relayer.setStates({{{"state", "STATE_MINED"}}}); }, kOnItsWay, {true, false, std::nullopt}},
        {"a relayer that cannot be asked", SignatureType::gnosisSafe, true,
         [&](const std::string& reference) {
             relayer.server().enqueue("/v1/account/transactions/" + reference, FakeReply::json("{}", 503));
         },
         kOnItsWay, {true, false, std::nullopt}},
        {"a receipt that cannot be read", SignatureType::eoa, false,
         [&](auto&) { chain.node().setError("eth_getTransactionReceipt", {{"code", -32005}, {"message", "rate limited"}}); },
         kOnItsWay, {true, false, std::nullopt}},
    };
    const auto market = ctfMarket(standardCondition, "Rain?", 10'000'000, 0, 10);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        relayer.setStates({});
        store = std::make_shared<RedeemJournalStore>(
            RedeemJournal(), [this](const RedeemJournal& j) {
                    persisted.push_back(j);
                    return true;
                }, clock);
        // A relayer entry carries an id the relayer really handed out.
        const std::string reference =
            c.viaRelayer && c.account != SignatureType::eoa ? relayer.client().submit(Json::object()) : hash;
        store->record({standardCondition}, reference, c.viaRelayer, false);
        c.script(reference);
        const std::string outcome = c.outcome;
        if (outcome == kOnItsWay) {
            EXPECT_EQ(failure(redeemer(c.account), {market}),
                      RedeemError::refused("Collecting 'Rain?' is already on its way (" + Redeem::shortForm(reference) +
                                           "). Wait for it to confirm."));
        } else {
            const RedeemPlan plan = redeemer(c.account).prepare({market});
            EXPECT_EQ(plan.items.size(), outcome == "planned" ? 1u : 0u);
            EXPECT_EQ(plan.skipped, outcome == "collected" ? std::vector<std::string>{"'Rain?' is already collected."}
                                                           : std::vector<std::string>{});
        }
        const auto entries = journal().entries;
        ASSERT_EQ(entries.count(standardCondition), c.after.kept ? 1u : 0u);
        if (c.after.kept) {
            EXPECT_EQ(entries.at(standardCondition),
                      (RedeemJournal::Entry{c.after.reference.value_or(reference), c.viaRelayer, c.after.confirmed,
                                            clock.now()}));
        }
    }
}

TEST_F(PrepareTest, AnOldUnconfirmedEntryNoLongerBlocks) {
    const auto market = ctfMarket(standardCondition, "Rain?", 10'000'000, 0, 10);
    store->record({standardCondition}, "0xold", false, false);
    clock.advance(Seconds(3600));
    const RedeemPlan plan = redeemer(SignatureType::eoa).prepare({market});
    EXPECT_EQ(plan.items.size(), 1u);
    EXPECT_EQ(chain.count("eth_getTransactionReceipt"), 0u) << "only pending entries are asked about";
}

TEST_F(PrepareTest, TheDryRunTurnsARevertIntoItsOwnError) {
    chain.revert(Redeem::ctfRedeemSelector(), "nothing to redeem");
    const ContractCall call = Redeem::ctfRedeem(hexBytes(standardCondition), false);
    const auto collector = redeemer(SignatureType::eoa);
    EXPECT_EQ(errorOf<RedeemError>([&] { collector.dryRun(funderFor(SignatureType::eoa), call.to, call.data); }),
              RedeemError::dryRun("execution reverted: nothing to redeem (0x08c379a0)"));
    EXPECT_EQ(collector.dryRun(funderFor(SignatureType::eoa), PC::proxyFactory, {1, 2, 3, 4}), Bytes{});
    const auto request = chain.node().requests().back();
    EXPECT_EQ(request.at("params").at(0).at("from"), funderFor(SignatureType::eoa));
    EXPECT_EQ(request.at("params").at(1), "latest");
}

}  // namespace
}  // namespace ondrika
