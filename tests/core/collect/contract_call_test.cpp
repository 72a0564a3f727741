/*
 * Checks how calls that collect winnings are built and which calls may pass. The tests first pin
 * the registry that turns contract addresses into display names, then compare the output of the
 * Redeem builders with calldata assembled by hand. Those builders then supply the valid calls for
 * the gate tests, which change the target, the bytes or the length and hand the result to
 * Redeem::checkAllowed through refusal(). A call counts as allowed when that check throws nothing,
 * and the last test ties each kind of refusal to its message.
 */
#include "core/collect/contract_call.h"

#include <gtest/gtest.h>

#include "core/collect/polygon_contracts.h"
#include "core/trading/keccak.h"
#include "core/trading/trading_error.h"
#include "support/decode_failure.h"
#include "helpers.h"

namespace ondrika {
namespace {

using testing::errorOf;
using testing::hexBytes;

namespace PC = PolygonContracts;

// 31 bytes of 0xaa followed by 0xc1, so 32 bytes in all. The odd last byte makes the end of the id
// recognisable in the calldata and in the shortened summary.
const Bytes callCondition = hexBytes("0x" + std::string(62, 'a') + "c1");
// One byte 0x01, thirty bytes 0x44 and a zero byte. The zero at the end matters: v2Redeem rejects
// an id whose last byte is 1, as the builder test below shows.
const Bytes callV2Condition = hexBytes("0x01" + std::string(60, '4') + "00");

// Turns the throwing check into a value: an empty optional means the gate let the call through,
// otherwise it holds the RedeemError that was thrown.
std::optional<RedeemError> refusal(const ContractCall& call) {
    return errorOf<RedeemError>([&] { Redeem::checkAllowed(call); });
}

std::string lower(std::string text) {
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which a plain char may hold.
    for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string upperDigits(const std::string& address) {
    std::string text = address;
    // Starts at index 2 so that the "0x" prefix keeps its small x and only the digits change case.
    // The "0X" prefix is a separate case in the registry test.
    for (std::size_t i = 2; i < text.size(); ++i) text[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
    return text;
}

// ---- the registry ----

TEST(PolygonContracts, NamesTheSixKnownContractsWhateverTheLetterCase) {
    struct Case {
        std::string address;
        std::string name;
    };
    const std::string tokens = PC::conditionalTokens;
    // The first nine rows must resolve to a name, including "0X" and all-lower or all-upper
    // digits. The rest must come back as given: surrounding whitespace isn't trimmed, a missing
    // prefix isn't added, and the lengths of 38 and 42 digits, the non-hex "ZZ" and the empty
    // string don't match any entry.
    const Case cases[] = {
        {PC::pUSD, "pUSD"},
        {tokens, "Conditional Tokens"},
        {lower(tokens), "Conditional Tokens"},
        {"0X" + tokens.substr(2), "Conditional Tokens"},
        {upperDigits(tokens), "Conditional Tokens"},
        {PC::ctfAdapter, "CtfCollateralAdapter"},
        {PC::negRiskCtfAdapter, "NegRiskCtfCollateralAdapter"},
        {PC::router, "Router"},
        {PC::positionManager, "PositionManager"},
        // No display name, or not an address as written: the text comes back unchanged.
        {PC::proxyFactory, PC::proxyFactory},
        {PC::safeMultisend, PC::safeMultisend},
        {PC::zeroAddress, PC::zeroAddress},
        {" " + tokens, " " + tokens},
        {tokens + "\n", tokens + "\n"},
        {tokens.substr(2), tokens.substr(2)},
        {"0x4D97DCd97eC945f40cF65F87097ACe5EA04760", "0x4D97DCd97eC945f40cF65F87097ACe5EA04760"},
        {tokens + "00", tokens + "00"},
        {"0xZZ97DCd97eC945f40cF65F87097ACe5EA0476045", "0xZZ97DCd97eC945f40cF65F87097ACe5EA0476045"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(PC::name(c.address), c.name);
    }
}

TEST(PolygonContracts, AddressesAreInTheirChecksumForm) {
    for (const char* address : {PC::pUSD, PC::conditionalTokens, PC::ctfAdapter, PC::negRiskCtfAdapter, PC::router,
                                PC::positionManager, PC::depositWalletFactory, PC::safeMultisend, PC::proxyFactory,
                                PC::relayHub, PC::zeroAddress}) {
        SCOPED_TRACE(address);
        // Parsing to bytes drops the letter case, and checksum() derives it again from those
        // bytes. A constant with a single letter in the wrong case therefore fails here, even
        // though it names the same address.
        EXPECT_EQ(EthWallet::checksum(ABI::address(address)), address);
    }
}

// ---- the builders ----

TEST(RedeemCalls, BuildTheThreeCallsByteForByte) {
    // The words are written out by hand from the ABI rules, not by the encoder under test.
    const std::string word0 = std::string(64, '0');
    // An ABI address word is 32 bytes with the 20 address bytes at the right: 24 zero digits plus
    // 40 address digits make 64. Lower case matches what Hex::encode prints.
    const auto addressWord = [](const char* address) { return std::string(24, '0') + lower(address).substr(2); };
    // Pads to 64 hex digits, one ABI word, with the 65th char for the terminator. For example 128
    // ends in 80 and 2'500'000 ends in 2625a0.
    const auto number = [](int n) {
        char text[65];
        std::snprintf(text, sizeof text, "%064x", n);
        return std::string(text);
    };
    const std::string conditionHex = std::string(62, 'a') + "c1";

    const ContractCall standard = Redeem::ctfRedeem(callCondition, false);
    EXPECT_EQ(standard.to, PC::ctfAdapter);
    // After the selector come four head words: collateral, zero parent, condition and the offset
    // of the array. The offset is 128 because it counts from the end of the selector and the head
    // is 4 * 32 bytes long. The array follows as its length 2 and the elements 1 and 2, so the
    // total is 4 + 7 * 32 = 228 bytes.
    EXPECT_EQ(Hex::encode(standard.data), "0x" + Hex::encode(Redeem::ctfRedeemSelector(), false) +
                                              addressWord(PC::pUSD) + word0 + conditionHex + number(128) + number(2) +
                                              number(1) + number(2));
    EXPECT_EQ(standard.data.size(), 228u);
    EXPECT_EQ(standard.summary, "CtfCollateralAdapter · redeemPositions(pUSD, 0x0, 0xaaaa…aac1, [1, 2])");
    EXPECT_EQ(Redeem::ctfRedeem(callCondition, true).to, PC::negRiskCtfAdapter);
    EXPECT_EQ(Redeem::ctfRedeem(callCondition, true).summary,
              "NegRiskCtfCollateralAdapter · redeemPositions(pUSD, 0x0, 0xaaaa…aac1, [1, 2])");

    const ContractCall v2 = Redeem::v2Redeem(callV2Condition, 1, 2'500'000);
    EXPECT_EQ(v2.to, PC::router);
    // Three static words without an offset: the id, the outcome and the amount, giving 4 + 3 * 32
    // = 100 bytes.
    EXPECT_EQ(Hex::encode(v2.data), "0x" + Hex::encode(Redeem::v2RedeemSelector(), false) + "01" +
                                        std::string(60, '4') + "00" + number(1) + number(2'500'000));
    EXPECT_EQ(v2.data.size(), 100u);
    // The amount is in millionths, so 2'500'000 reads as 2.50 shares. The calldata id ends in 4400
    // but the summary shows 4444, so the shortened form leaves out the final zero byte.
    EXPECT_EQ(v2.summary, "Router · redeem(0x0144…4444, 1, 2.50 shares)");

    const ContractCall approval = Redeem::approval(PC::conditionalTokens, PC::negRiskCtfAdapter);
    EXPECT_EQ(approval.to, PC::conditionalTokens);
    EXPECT_EQ(Hex::encode(approval.data),
              "0x" + Hex::encode(Redeem::approvalSelector(), false) + addressWord(PC::negRiskCtfAdapter) + number(1));
    EXPECT_EQ(approval.data.size(), 68u);
    EXPECT_EQ(approval.summary, "Conditional Tokens · setApprovalForAll(NegRiskCtfCollateralAdapter, true)");

    // The selectors are those of the signature texts.
    EXPECT_EQ(Hex::encode(Redeem::approvalSelector()), "0xa22cb465");
    // A function selector is the first four bytes of the Keccak hash of the signature text, so
    // changing a type or adding a space in that text would give another selector.
    const Bytes digest = Keccak::hash("redeemPositions(address,bytes32,bytes32,uint256[])");
    EXPECT_EQ(Redeem::ctfRedeemSelector(), Bytes(digest.begin(), digest.begin() + 4));
}

TEST(RedeemCalls, BuildersRefuseWhatCannotBeCollected) {
    struct Case {
        const char* name;
        std::function<void()> build;
        const char* text;
    };
    Bytes lastByteOne = callV2Condition;
    // Differs from the valid V2 id only in its last byte, so the refusal can come from nothing but
    // that byte.
    lastByteOne[31] = 1;
    const Case cases[] = {
        {"a 31-byte condition", [] { Redeem::ctfRedeem(Bytes(31, 1), false); }, "condition ID must be 32 bytes"},
        {"a 33-byte condition", [] { Redeem::ctfRedeem(Bytes(33, 1), true); }, "condition ID must be 32 bytes"},
        {"V2 outcome 2", [] { Redeem::v2Redeem(callV2Condition, 2, 1); }, "bad V2 condition or outcome"},
        {"V2 outcome -1", [] { Redeem::v2Redeem(callV2Condition, -1, 1); }, "bad V2 condition or outcome"},
        {"a V2 condition ending in 1", [=] { Redeem::v2Redeem(lastByteOne, 0, 1); }, "bad V2 condition or outcome"},
        {"a 31-byte V2 condition", [] { Redeem::v2Redeem(Bytes(31, 0), 0, 1); }, "bad V2 condition or outcome"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(errorOf<RedeemError>(c.build), RedeemError::notAllowed(c.text));
    }
    // A malformed operator surfaces as a TradingError, not a RedeemError, so callers that handle
    // only the latter would miss it.
    EXPECT_EQ(errorOf<TradingError>([] { Redeem::approval(PC::conditionalTokens, "router"); }),
              TradingError::badAddress("router"));
    // The pair holds the ledger first and the operator second, the same order as the arguments of
    // Redeem::approval. The flag given to ctf() selects the adapter just as the flag of ctfRedeem
    // does.
    EXPECT_EQ(Redeem::requiredApproval(PositionSystem::ctf(false)),
              (Redeem::Approval{PC::conditionalTokens, PC::ctfAdapter}));
    EXPECT_EQ(Redeem::requiredApproval(PositionSystem::ctf(true)),
              (Redeem::Approval{PC::conditionalTokens, PC::negRiskCtfAdapter}));
    EXPECT_EQ(Redeem::requiredApproval(PositionSystem::v2()), (Redeem::Approval{PC::positionManager, PC::router}));
}

// ---- the gate ----

std::vector<ContractCall> allowedCalls() {
    // One call for each target and approval pair, plus the extremes of the V2 amount: zero and
    // 2^64 - 1, the largest value a 64-bit unsigned integer holds.
    return {
        Redeem::ctfRedeem(callCondition, false),
        Redeem::ctfRedeem(callCondition, true),
        Redeem::v2Redeem(callV2Condition, 0, 0),
        Redeem::v2Redeem(callV2Condition, 1, 18'446'744'073'709'551'615u),
        Redeem::approval(PC::conditionalTokens, PC::ctfAdapter),
        Redeem::approval(PC::conditionalTokens, PC::negRiskCtfAdapter),
        Redeem::approval(PC::positionManager, PC::router),
    };
}

TEST(RedeemAllowList, PassesEveryBuiltCallWhateverItsSummaryOrLetterCase) {
    // Taken by value because the loop body rewrites the summary and target. The altered summary
    // must not influence the verdict, which has to rest on the target and calldata.
    for (auto call : allowedCalls()) {
        SCOPED_TRACE(call.summary);
        EXPECT_FALSE(refusal(call));
        call.summary = "transfer everything";
        EXPECT_FALSE(refusal(call));
        call.to = lower(call.to);
        EXPECT_FALSE(refusal(call));
        call.to = upperDigits(call.to);
        EXPECT_FALSE(refusal(call));
    }
}

// Every byte of the three calls is flipped in turn. Outside the free arguments (the condition id,
// the V2 outcome and amount) every change is refused. A change inside them names another market,
// outcome or amount: the gate may pass it only when it is exactly the call the builder makes for
// those arguments, which the rebuilt call checks.
TEST(RedeemAllowList, RefusesEverySingleByteChangeOfTheThreeCalls) {
    struct Field {
        std::size_t from, to;  // byte range of the calldata, end excluded
    };
    struct Case {
        ContractCall call;
        std::vector<Field> free;
        std::function<ContractCall(const Bytes& data)> rebuild;
    };
    // Returns the k-th 32-byte argument word, skipping the 4 selector bytes. Word 2 is bytes 68 to
    // 99, the condition id of redeemPositions.
    const auto wordAt = [](const Bytes& data, std::size_t k) {
        return Bytes(data.begin() + 4 + 32 * static_cast<std::ptrdiff_t>(k),
                     data.begin() + 4 + 32 * static_cast<std::ptrdiff_t>(k + 1));
    };
    // The free ranges follow the word layout. For V2 they are the first 31 bytes of the id, since
    // its last byte must stay zero, the lowest byte of the outcome word, and the low 8 bytes of
    // the amount, because a higher byte would exceed 64 bits. The approval has no free bytes, so
    // it needs no rebuild function.
    const Case cases[] = {
        {Redeem::ctfRedeem(callCondition, false), {{4 + 64, 4 + 96}},
         [&](const Bytes& data) { return Redeem::ctfRedeem(wordAt(data, 2), false); }},
        {Redeem::v2Redeem(callV2Condition, 1, 2'500'000), {{4, 4 + 31}, {4 + 63, 4 + 64}, {4 + 88, 4 + 96}},
         [&](const Bytes& data) {
             Bytes id = wordAt(data, 0);
             return Redeem::v2Redeem(id, static_cast<std::int64_t>(*ABI::uint64(wordAt(data, 1))),
                                     *ABI::uint64(wordAt(data, 2)));
         }},
        {Redeem::approval(PC::conditionalTokens, PC::ctfAdapter), {}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call.summary);
        std::size_t refused = 0;
        for (std::size_t at = 0; at < c.call.data.size(); ++at) {
            const bool free = std::any_of(c.free.begin(), c.free.end(), [&](const Field& f) { return at >= f.from && at < f.to; });
            // The masks flip the lowest bit, the highest bit and all eight bits. None is zero, so
            // the byte really changes each time. On the V2 outcome 1 they give 0x00, 0x81 and
            // 0xfe, of which only 0 is a valid outcome.
            for (const std::uint8_t flip : {0x01, 0x80, 0xff}) {
                ContractCall changed = c.call;
                changed.data[at] ^= flip;
                if (refusal(changed)) {
                    ++refused;
                    continue;
                }
                EXPECT_TRUE(free) << "byte " << at << " ^ " << int(flip) << " passed: " << Hex::encode(changed.data);
                // EXPECT_TRUE doesn't stop the test, so this guard keeps a wrongly passed approval
                // from calling its empty rebuild function, which would throw.
                if (free) {
                    EXPECT_EQ(c.rebuild(changed.data).data, changed.data);
                }
            }
        }
        std::size_t fixedBytes = c.call.data.size();
        for (const auto& f : c.free) fixedBytes -= f.to - f.from;
        // Three refusals are due per fixed byte: 3 * (228 - 32) = 588 for the standard call, 3 *
        // (100 - 40) = 180 for V2 and 3 * 68 = 204 for the approval. It is a lower bound because
        // changes inside a free field may be refused too, such as a V2 outcome of 0x81.
        EXPECT_GE(refused, 3 * fixedBytes);

        ContractCall longer = c.call;
        // Even a zero byte at the end must be refused, so the length has to match exactly and not
        // merely the leading words.
        longer.data.push_back(0);
        EXPECT_TRUE(refusal(longer)) << "a trailing byte";
        ContractCall shorter = c.call;
        shorter.data.pop_back();
        EXPECT_TRUE(refusal(shorter)) << "a missing byte";
        const Bytes target = ABI::address(c.call.to);
        // Changes each of the 20 address bytes in turn, so a gate that compared only part of the
        // target would be caught.
        for (std::size_t at = 0; at < target.size(); ++at) {
            Bytes other = target;
            other[at] ^= 0x01;
            ContractCall moved = c.call;
            moved.to = Hex::encode(other);
            EXPECT_TRUE(refusal(moved)) << "target byte " << at;
        }
    }
}

TEST(RedeemAllowList, SaysWhyACallIsRefused) {
    const ContractCall standard = Redeem::ctfRedeem(callCondition, false);
    const auto withData = [](std::string to, Bytes data) { return ContractCall{std::move(to), std::move(data), ""}; };
    // Encodes a well-formed redeemPositions call in which only the target, index sets or
    // collateral vary. A refusal then points to that one value and not to broken encoding.
    const auto redeemOn = [&](const char* to, const std::vector<ABIValue>& sets, const char* collateral = PC::pUSD) {
        return withData(to, ABI::call("redeemPositions(address,bytes32,bytes32,uint256[])",
                                      {ABIValue::address(collateral), ABIValue::fixedBytes(Bytes(32, 0)),
                                       ABIValue::fixedBytes(callCondition), ABIValue::array(sets)}));
    };
    const auto approvalOf = [&](const char* ledger, const char* operatorAddress, bool value) {
        return withData(ledger, ABI::call("setApprovalForAll(address,bool)",
                                          {ABIValue::address(operatorAddress), ABIValue::boolean(value)}));
    };
    const auto v2Words = [&](const char* to, std::size_t bytes, std::uint64_t outcome) {
        Bytes data = Redeem::v2Redeem(callV2Condition, 1, 5).data;
        // Overwrites the low byte of the outcome word, index 67, before the resize. With 32
        // argument bytes the data shrinks to 36, so writing afterwards would be out of bounds.
        data[4 + 63] = static_cast<std::uint8_t>(outcome);
        data.resize(4 + bytes);
        return withData(to, data);
    };
    // The refused operator is read out of the calldata, where letter case is lost, so the message
    // shows it in lower case. The target is printed as the call spelled it.
    const std::string routerLower = lower(PC::router);
    struct Case {
        const char* name;
        ContractCall call;
        std::string text;
    };
    // The message depends on how far the call gets. Three bytes can't hold a selector and count as
    // empty; an unlisted function is named by its selector; a known function on the wrong target,
    // or with its condition cut off, is named with that target. The 99-byte case stops one byte
    // before the condition word ends at 100. A fitting function and target with other values
    // reports unexpected arguments.
    const Case cases[] = {
        {"3 bytes of data", withData(PC::ctfAdapter, {0xa2, 0x2c, 0xb4}), std::string("empty call to ") + PC::ctfAdapter},
        {"a transfer", withData(PC::pUSD, ABI::call("transfer(address,uint256)", {ABIValue::address(PC::router), ABIValue::number(5)})),
         std::string("function 0xa9059cbb on ") + PC::pUSD},
        {"redeemPositions on the ledger itself", withData(PC::conditionalTokens, standard.data),
         std::string("redeemPositions on ") + PC::conditionalTokens},
        {"redeemPositions cut short", withData(PC::ctfAdapter, Bytes(standard.data.begin(), standard.data.begin() + 99)),
         std::string("redeemPositions on ") + PC::ctfAdapter},
        {"index sets [2] only", redeemOn(PC::ctfAdapter, {ABIValue::number(2)}),
         std::string("call to ") + PC::ctfAdapter + " has unexpected arguments"},
        {"another collateral", redeemOn(PC::ctfAdapter, Redeem::indexSets(), PC::router),
         std::string("call to ") + PC::ctfAdapter + " has unexpected arguments"},
        {"the router approved on Conditional Tokens", approvalOf(PC::conditionalTokens, PC::router, true),
         "approval of " + routerLower + " on " + PC::conditionalTokens + " isn't needed to collect winnings"},
        {"an adapter approved on the position manager", approvalOf(PC::positionManager, PC::ctfAdapter, true),
         "approval of " + lower(PC::ctfAdapter) + " on " + PC::positionManager + " isn't needed to collect winnings"},
        {"a revocation", approvalOf(PC::conditionalTokens, PC::ctfAdapter, false),
         std::string("call to ") + PC::conditionalTokens + " has unexpected arguments"},
        {"an approval without its operator", withData(PC::conditionalTokens, Redeem::approvalSelector()),
         "malformed approval"},
        {"an operator word with bytes above the address",
         withData(PC::conditionalTokens, [] {
             Bytes data = Redeem::approval(PC::conditionalTokens, PC::ctfAdapter).data;
             // Byte 4 is the first of the 12 padding bytes in front of the address. The low 20
             // bytes still name the right adapter, so this proves that the padding is checked and
             // not just skipped.
             data[4] = 1;
             return data;
         }()),
         "malformed approval"},
        {"V2 redeem on an adapter", withData(PC::ctfAdapter, Redeem::v2Redeem(callV2Condition, 0, 1).data),
         std::string("redeem on ") + PC::ctfAdapter},
        {"V2 arguments of exactly 32 bytes", v2Words(PC::router, 32, 1), std::string("redeem on ") + PC::router},
        {"V2 outcome word 2", v2Words(PC::router, 96, 2), std::string("redeem on ") + PC::router},
        {"V2 without its amount", v2Words(PC::router, 64, 1), std::string("redeem on ") + PC::router},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty optional never equals an error, so a call that slips through the gate fails
        // here as well.
        EXPECT_EQ(refusal(c.call), RedeemError::notAllowed(c.text));
    }
}

}  // namespace
}  // namespace ondrika
