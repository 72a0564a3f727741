#include "core/collect/redeem_chain.h"

#include <gtest/gtest.h>

#include <limits>

#include "core/collect/polygon_contracts.h"
#include "core/trading/abi.h"
#include "core/trading/trading_error.h"
#include "core/util/text.h"
#include "support/decode_failure.h"
#include "support/fake_chain.h"
#include "helpers.h"

namespace ondrika {
namespace {

using testing::errorOf;
using testing::FakeChain;
using testing::FakePolygonNode;
using testing::FakeReply;
using testing::hexBytes;

namespace PC = PolygonContracts;

const std::string owner = "0x6d8c4e9aDF5748Af82Dabe2C6225207770d6B4fa";
const Bytes condition = hexBytes("0x" + std::string(62, 'a') + "c1");

// The eth_call requests the node saw: target and calldata.
std::vector<std::pair<std::string, Bytes>> ethCalls(FakeChain& chain) {
    std::vector<std::pair<std::string, Bytes>> calls;
    for (const auto& request : chain.node().requests()) {
        if (request.value("method", "") != "eth_call") continue;
        const auto& object = request.at("params").at(0);
        EXPECT_FALSE(object.contains("from")) << "reads go without a sender";
        EXPECT_EQ(request.at("params").at(1), "latest");
        calls.emplace_back(object.at("to").get<std::string>(), hexBytes(object.at("data").get<std::string>()));
    }
    return calls;
}

Bytes wordOf(std::uint64_t value) { return UInt256Bytes::from(value); }

TEST(RedeemChain, AsksTheLedgerWhetherTheOperatorIsApproved) {
    FakeChain chain;
    chain.approve(PC::conditionalTokens, PC::ctfAdapter);
    const RedeemChain reads(chain.client());
    EXPECT_TRUE(reads.isApproved(PC::conditionalTokens, owner, PC::ctfAdapter));
    EXPECT_FALSE(reads.isApproved(PC::conditionalTokens, owner, PC::negRiskCtfAdapter));

    const auto calls = ethCalls(chain);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].first, PC::conditionalTokens);
    EXPECT_EQ(calls[0].second, ABI::call("isApprovedForAll(address,address)",
                                         {ABIValue::address(owner), ABIValue::address(PC::ctfAdapter)}));
}

TEST(RedeemChain, AsksForTheBalancesOfEveryIdInOrder) {
    FakeChain chain;
    const std::vector<Bytes> ids = {wordOf(11), wordOf(22), wordOf(33)};
    chain.setBalance(PC::positionManager, ids[0], 5);
    chain.setBalance(PC::positionManager, ids[2], 7'000'000);
    const RedeemChain reads(chain.client());
    EXPECT_EQ(reads.balances(PC::positionManager, owner, ids), (std::vector<std::uint64_t>{5, 0, 7'000'000}));

    const auto calls = ethCalls(chain);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, PC::positionManager);
    // The owner three times, then the three ids, each array after its length word.
    const Bytes& data = calls[0].second;
    ASSERT_EQ(data.size(), 4u + 32 * (2 + 1 + 3 + 1 + 3));
    const auto word = [&](std::size_t k) { return *ABI::word(Bytes(data.begin() + 4, data.end()), static_cast<long long>(k)); };
    EXPECT_EQ(word(2), wordOf(3));
    for (std::size_t k = 3; k < 6; ++k) {
        const Bytes owned = word(k);
        EXPECT_EQ(Hex::encode(Bytes(owned.begin() + 12, owned.end())), Text::lowercase(owner));
    }
    EXPECT_EQ(word(6), wordOf(3));
    EXPECT_EQ(word(7), ids[0]);
    EXPECT_EQ(word(8), ids[1]);
    EXPECT_EQ(word(9), ids[2]);
}

TEST(RedeemChain, ReadsAPayoutVectorOnlyWhenTheConditionIsSettled) {
    struct Case {
        const char* name;
        std::vector<std::uint64_t> numerators;
        std::uint64_t denominator;
        std::uint64_t outcomes;
        std::size_t requests;
    };
    const Case cases[] = {
        {"not settled: one request", {}, 0, 2, 1},
        {"settled: denominator, then numerator 0 and 1", {0, 1}, 1, 2, 3},
        {"no outcomes asked", {}, 1, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeChain chain;
        chain.setPayouts(condition, c.numerators, c.denominator);
        const auto payouts = RedeemChain(chain.client()).ctfPayouts(condition, c.outcomes);
        EXPECT_EQ(payouts, (RedeemChain::Payouts{c.numerators, c.denominator}));
        const auto calls = ethCalls(chain);
        ASSERT_EQ(calls.size(), c.requests);
        EXPECT_EQ(calls[0].second, ABI::call("payoutDenominator(bytes32)", {ABIValue::fixedBytes(condition)}));
        for (std::size_t i = 1; i < calls.size(); ++i) {
            EXPECT_EQ(calls[i].first, PC::conditionalTokens);
            EXPECT_EQ(calls[i].second, ABI::call("payoutNumerators(bytes32,uint256)",
                                                 {ABIValue::fixedBytes(condition), ABIValue::number(i - 1)}));
        }
    }
}

TEST(RedeemChain, TheFirstFailingNumeratorEndsTheRead) {
    FakeChain chain;
    chain.setPayouts(condition, {1, 0}, 1);
    chain.revert(ABI::selector("payoutNumerators(bytes32,uint256)"), "no");
    EXPECT_EQ(errorOf<RedeemError>([&] { RedeemChain(chain.client()).ctfPayouts(condition, 2); }),
              RedeemError::rpc("execution reverted: no (0x08c379a0)"));
    EXPECT_EQ(ethCalls(chain).size(), 2u);
}

TEST(RedeemChain, ReadsTheV2PayoutAndTheCollateralBalance) {
    FakeChain chain;
    const Bytes position = testing::v2Position(testing::v2Condition, 1);
    chain.setV2Payout(position, 1, 2);
    chain.setCollateral(1'500'000);
    const RedeemChain reads(chain.client());
    EXPECT_EQ(reads.v2Payout(position, 3'000'000), 1'500'000u);
    EXPECT_EQ(reads.pUSD(owner), 1.5);
    const auto calls = ethCalls(chain);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].first, PC::positionManager);
    EXPECT_EQ(calls[0].second,
              ABI::call("getPayout(uint256,uint256)", {ABIValue::uint(position), ABIValue::number(3'000'000)}));
    EXPECT_EQ(calls[1].first, PC::pUSD);
    EXPECT_EQ(calls[1].second, ABI::call("balanceOf(address)", {ABIValue::address(owner)}));
}

TEST(RedeemChain, RefusesRepliesThatDoNotDecode) {
    const std::string shortWord = "0x" + std::string(62, '0');
    const std::string two = Hex::encode(wordOf(2));
    const std::string tooBig = "0x" + std::string(47, '0') + "1" + std::string(16, '0');
    const Bytes twoBalances = [] {
        Bytes reply = UInt256Bytes::from(32);
        for (std::uint64_t v : {2, 1, 1}) {
            const Bytes w = UInt256Bytes::from(v);
            reply.insert(reply.end(), w.begin(), w.end());
        }
        return reply;
    }();
    struct Case {
        const char* name;
        const char* selector;
        Json result;
        std::function<void(const RedeemChain&)> read;
        std::string text;
    };
    const std::vector<Bytes> threeIds = {wordOf(1), wordOf(2), wordOf(3)};
    const Case cases[] = {
        {"an approval reply shorter than a word", "isApprovedForAll(address,address)", shortWord,
         [](const RedeemChain& r) { r.isApproved(PC::conditionalTokens, owner, PC::ctfAdapter); },
         "Unexpected approval reply"},
        {"an approval word of 2", "isApprovedForAll(address,address)", two,
         [](const RedeemChain& r) { r.isApproved(PC::conditionalTokens, owner, PC::ctfAdapter); },
         "Unexpected approval reply"},
        {"two balances for three ids", "balanceOfBatch(address[],uint256[])", Hex::encode(twoBalances),
         [&](const RedeemChain& r) { r.balances(PC::conditionalTokens, owner, threeIds); }, "Unexpected balance reply"},
        {"no balances at all", "balanceOfBatch(address[],uint256[])", "0x",
         [&](const RedeemChain& r) { r.balances(PC::conditionalTokens, owner, threeIds); }, "Unexpected balance reply"},
        {"a denominator past 64 bits", "payoutDenominator(bytes32)", tooBig,
         [](const RedeemChain& r) { r.ctfPayouts(condition, 2); }, "Unexpected payout reply"},
        {"a V2 payout reply that is no hex", "getPayout(uint256,uint256)", "0xnothex",
         [](const RedeemChain& r) { r.v2Payout(wordOf(1), 1); }, "Unexpected eth_call value"},
        {"a V2 payout that is not text", "getPayout(uint256,uint256)", 5,
         [](const RedeemChain& r) { r.v2Payout(wordOf(1), 1); }, "Unexpected eth_call reply"},
        {"an empty collateral reply", "balanceOf(address)", "0x",
         [](const RedeemChain& r) { r.pUSD(owner); }, "Unexpected balance reply"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeChain chain;
        chain.setCallReply(ABI::selector(c.selector), FakePolygonNode::resultReply(c.result));
        EXPECT_EQ(errorOf<RedeemError>([&] { c.read(RedeemChain(chain.client())); }), RedeemError::rpc(c.text));
    }

    FakeChain chain;
    chain.setPayouts(condition, {1, 0}, 1);
    chain.setCallReply(ABI::selector("payoutNumerators(bytes32,uint256)"), FakePolygonNode::resultReply("0xzz"));
    EXPECT_EQ(errorOf<RedeemError>([&] { RedeemChain(chain.client()).ctfPayouts(condition, 2); }),
              RedeemError::rpc("Unexpected eth_call value"));
}

TEST(RedeemChain, NoReplyBytesEscapeAsAnythingButItsErrors) {
    // A well-formed balance reply, then every cut of it and words with bytes flipped.
    Bytes good = UInt256Bytes::from(32);
    for (std::uint64_t v : {2, 7, 9}) {
        const Bytes w = UInt256Bytes::from(v);
        good.insert(good.end(), w.begin(), w.end());
    }
    std::vector<Bytes> replies;
    for (std::size_t cut = 0; cut <= good.size(); cut += 5) replies.emplace_back(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
    for (std::size_t at = 0; at < good.size(); at += 3) {
        Bytes flipped = good;
        flipped[at] ^= 0xff;
        replies.push_back(flipped);
    }
    FakeChain chain;
    const RedeemChain reads(chain.client());
    const std::vector<Bytes> ids = {wordOf(1), wordOf(2)};
    for (const auto& reply : replies) {
        for (const char* selector : {"balanceOfBatch(address[],uint256[])", "isApprovedForAll(address,address)",
                                     "payoutDenominator(bytes32)", "getPayout(uint256,uint256)", "balanceOf(address)"}) {
            chain.setCallReply(ABI::selector(selector), FakePolygonNode::resultReply(Hex::encode(reply)));
        }
        try {
            reads.balances(PC::conditionalTokens, owner, ids);
            reads.isApproved(PC::conditionalTokens, owner, PC::ctfAdapter);
            reads.ctfPayouts(condition, 0);
            reads.v2Payout(wordOf(1), 1);
            reads.pUSD(owner);
        } catch (const RedeemError& error) {
            EXPECT_EQ(error.kind(), RedeemError::Kind::rpc);
        }
    }
}

TEST(RedeemChain, AnOwnerThatIsNoAddressIsRefusedBeforeAnythingIsSent) {
    FakeChain chain;
    const RedeemChain reads(chain.client());
    EXPECT_EQ(errorOf<TradingError>([&] { reads.balances(PC::conditionalTokens, "me", {wordOf(1)}); }),
              TradingError::badAddress("me"));
    EXPECT_EQ(errorOf<TradingError>([&] { reads.isApproved(PC::conditionalTokens, owner, "0x12"); }),
              TradingError::badAddress("0x12"));
    EXPECT_EQ(errorOf<TradingError>([&] { reads.balances("ledger", owner, {wordOf(1)}); }), std::nullopt)
        << "the ledger is only the request's target";
    EXPECT_EQ(chain.count("eth_call"), 1u);
}

TEST(RedeemChain, WorksOutTheConditionalTokensPayoutTermByTerm) {
    constexpr auto max = std::numeric_limits<std::uint64_t>::max();
    struct Case {
        const char* name;
        std::vector<std::uint64_t> balances;
        std::vector<std::uint64_t> numerators;
        std::uint64_t denominator;
        std::optional<std::uint64_t> expected;
    };
    const Case cases[] = {
        {"each term rounds down by itself", {3, 5}, {1, 1}, 2, 3},
        {"the losing outcome pays nothing", {2, 0}, {0, 1}, 1, 0},
        {"the winner pays its whole balance", {0, 7'250'000}, {0, 1}, 1, 7'250'000},
        {"a split payout", {4'000'000, 6'000'000}, {1, 1}, 2, 5'000'000},
        {"not settled", {1, 1}, {1, 0}, 0, std::nullopt},
        {"lists of different length", {1, 1}, {1}, 1, std::nullopt},
        {"two empty lists", {}, {}, 1, 0},
        {"a product past 64 bits", {1ull << 40, 0}, {1ull << 30, 0}, 1, std::nullopt},
        {"a sum past 64 bits", {max, max}, {1, 1}, 1, std::nullopt},
        {"the largest sum that fits", {max - 1, 1}, {1, 1}, 1, max},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ctfPayout(c.balances, c.numerators, c.denominator), c.expected);
    }
}

}  // namespace
}  // namespace ondrika
