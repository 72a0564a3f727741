/*
 * Builds the three contract calls that collecting winnings uses, and checks a finished call
 * against them. The builders ctfRedeem, v2Redeem and approval fill in target, calldata and
 * summary. checkAllowed works the other way round: the selector picks a helper, the helper reads
 * the few arguments that may vary, and the matching builder makes a fresh call to compare with.
 * Both directions share the signature constants and builders, so a change to an encoding changes
 * what is accepted as well.
 */
#include "core/collect/contract_call.h"

#include <fmt/printf.h>

#include <algorithm>

#include "core/collect/polygon_contracts.h"
#include "core/collect/redeem_wording.h"
#include "core/trading/eth_encoding.h"
#include "core/trading/redeem_error.h"

namespace ondrika::Redeem {
namespace {

constexpr const char* kApproval = "setApprovalForAll(address,bool)";
constexpr const char* kRedeemPositions = "redeemPositions(address,bytes32,bytes32,uint256[])";
constexpr const char* kV2Redeem = "redeem(bytes31,uint256,uint256)";

std::string shortBytes(const Bytes& bytes) { return shortForm(Hex::encode(bytes)); }

// The size test has to come first: this form of std::equal reads as many bytes from data as prefix
// holds.
bool startsWith(const Bytes& data, const Bytes& prefix) {
    return data.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), data.begin());
}

// Argument word k (bytes 32k to 32k + 31 after the selector), when the arguments hold it.
std::optional<Bytes> argument(const Bytes& arguments, long long k) { return ABI::word(arguments, k); }

// Accepts just the ledger and operator pairs that requiredApproval can return, so a new pair has
// to be added in both places. The rebuilt call always grants, which means calldata with a false
// flag passes here but fails the comparison in checkAllowed.
ContractCall expectedApproval(const ContractCall& call, const Bytes& arguments) {
    const auto word = argument(arguments, 0);
    // An ABI address sits in the last 20 bytes of its 32-byte word, so the 12 bytes before it must
    // be zero.
    if (!word || !std::all_of(word->begin(), word->begin() + 12, [](std::uint8_t b) { return b == 0; })) {
        throw RedeemError::notAllowed("malformed approval");
    }
    const std::string operatorText = Hex::encode(Bytes(word->begin() + 12, word->end()));
    const bool allowed = (ABI::sameAddress(call.to, PolygonContracts::conditionalTokens) &&
                          (ABI::sameAddress(operatorText, PolygonContracts::ctfAdapter) ||
                           ABI::sameAddress(operatorText, PolygonContracts::negRiskCtfAdapter))) ||
                         (ABI::sameAddress(call.to, PolygonContracts::positionManager) &&
                          ABI::sameAddress(operatorText, PolygonContracts::router));
    if (!allowed) {
        throw RedeemError::notAllowed("approval of " + operatorText + " on " + call.to +
                                      " isn't needed to collect winnings");
    }
    return approval(call.to, operatorText);
}

// Takes only the condition ID from the calldata. The other arguments aren't inspected here:
// ctfRedeem writes its own values for them, and checkAllowed refuses the call if they differ.
ContractCall expectedCtfRedeem(const ContractCall& call, const Bytes& arguments) {
    bool negRisk = false;
    if (ABI::sameAddress(call.to, PolygonContracts::negRiskCtfAdapter)) negRisk = true;
    else if (!ABI::sameAddress(call.to, PolygonContracts::ctfAdapter)) throw RedeemError::notAllowed("redeemPositions on " + call.to);
    // The condition is the third parameter, word 2, which is bytes 64 to 95 of the arguments.
    const auto condition = argument(arguments, 2);
    if (!condition) throw RedeemError::notAllowed("redeemPositions on " + call.to);
    return ctfRedeem(*condition, negRisk);
}

ContractCall expectedV2Redeem(const ContractCall& call, const Bytes& arguments) {
    const auto refuse = [&]() { return RedeemError::notAllowed("redeem on " + call.to); };
    if (!ABI::sameAddress(call.to, PolygonContracts::router)) throw refuse();
    const auto condition = argument(arguments, 0);
    // A bytes31 value is left-aligned in its word, so byte 31 is padding and must be 0. v2Redeem
    // demands the same of the full 32-byte ID.
    if (arguments.size() <= 32 || !condition || (*condition)[31] != 0) throw refuse();
    const auto outcomeWord = argument(arguments, 1);
    const auto outcome = outcomeWord ? ABI::uint64(*outcomeWord) : std::nullopt;
    // Outcomes above 1 stop here, so the cast to a signed type below can't change the value.
    if (!outcome || *outcome > 1) throw refuse();
    const auto amountWord = argument(arguments, 2);
    const auto amount = amountWord ? ABI::uint64(*amountWord) : std::nullopt;
    if (!amount) throw refuse();
    return v2Redeem(*condition, static_cast<std::int64_t>(*outcome), *amount);
}

}  // namespace

// Each number is a bit mask over the outcome slots: 1 (binary 01) selects the first and 2 (binary
// 10) the second, so one call redeems both.
const std::vector<ABIValue>& indexSets() {
    static const std::vector<ABIValue> sets = {ABIValue::number(1), ABIValue::number(2)};
    return sets;
}

const Bytes& approvalSelector() {
    static const Bytes selector = ABI::selector(kApproval);
    return selector;
}

const Bytes& ctfRedeemSelector() {
    static const Bytes selector = ABI::selector(kRedeemPositions);
    return selector;
}

const Bytes& v2RedeemSelector() {
    static const Bytes selector = ABI::selector(kV2Redeem);
    return selector;
}

bool isApproval(const ContractCall& call) { return startsWith(call.data, approvalSelector()); }

ContractCall ctfRedeem(const Bytes& conditionID, bool negRisk) {
    if (conditionID.size() != 32) throw RedeemError::notAllowed("condition ID must be 32 bytes");
    const std::string adapter = negRisk ? PolygonContracts::negRiskCtfAdapter : PolygonContracts::ctfAdapter;
    ContractCall call;
    call.to = adapter;
    call.data = ABI::call(kRedeemPositions, {ABIValue::address(PolygonContracts::pUSD), ABIValue::fixedBytes(Bytes(32, 0)),
                                             ABIValue::fixedBytes(conditionID), ABIValue::array(indexSets())});
    call.summary = PolygonContracts::name(adapter) + " · redeemPositions(pUSD, 0x0, " + shortBytes(conditionID) +
                   ", [1, 2])";
    return call;
}

ContractCall v2Redeem(const Bytes& conditionID, std::int64_t outcomeIndex, std::uint64_t amount) {
    if (conditionID.size() != 32 || conditionID[31] != 0 || (outcomeIndex != 0 && outcomeIndex != 1)) {
        throw RedeemError::notAllowed("bad V2 condition or outcome");
    }
    // The signature takes bytes31, so the last byte, checked to be 0 above, is left out.
    const Bytes prefix(conditionID.begin(), conditionID.begin() + 31);
    ContractCall call;
    call.to = PolygonContracts::router;
    call.data = ABI::call(kV2Redeem, {ABIValue::fixedBytes(prefix),
                                      ABIValue::number(static_cast<std::uint64_t>(outcomeIndex)),
                                      ABIValue::number(amount)});
    // The summary rounds to two decimals, so 1500000 millionths reads "1.50 shares"; the calldata
    // keeps the exact amount.
    call.summary = "Router · redeem(" + shortBytes(prefix) + ", " + std::to_string(outcomeIndex) + ", " +
                   fmt::sprintf("%.2f", static_cast<double>(amount) / 1'000'000) + " shares)";
    return call;
}

ContractCall approval(const std::string& ledger, const std::string& operatorAddress) {
    ContractCall call;
    call.to = ledger;
    call.data = ABI::call(kApproval, {ABIValue::address(operatorAddress), ABIValue::boolean(true)});
    call.summary = PolygonContracts::name(ledger) + " · setApprovalForAll(" + PolygonContracts::name(operatorAddress) +
                   ", true)";
    return call;
}

Approval requiredApproval(const PositionSystem& system) {
    if (system.kind == PositionSystem::Kind::v2) return {PolygonContracts::positionManager, PolygonContracts::router};
    return {PolygonContracts::conditionalTokens,
            system.negRisk ? PolygonContracts::negRiskCtfAdapter : PolygonContracts::ctfAdapter};
}

void checkAllowed(const ContractCall& call) {
    // Both slices below start or end at byte 4, so shorter data must be turned away first.
    if (call.data.size() < 4) throw RedeemError::notAllowed("empty call to " + call.to);
    const Bytes selector(call.data.begin(), call.data.begin() + 4);
    const Bytes arguments(call.data.begin() + 4, call.data.end());
    ContractCall expected;
    if (selector == approvalSelector()) expected = expectedApproval(call, arguments);
    else if (selector == ctfRedeemSelector()) expected = expectedCtfRedeem(call, arguments);
    else if (selector == v2RedeemSelector()) expected = expectedV2Redeem(call, arguments);
    else throw RedeemError::notAllowed("function " + Hex::encode(selector) + " on " + call.to);

    // Comparing the whole calldata also catches what the helpers never looked at, such as another
    // collateral token or extra bytes after the last argument. The target is compared as an
    // address because its letter case may differ.
    if (!ABI::sameAddress(expected.to, call.to) || expected.data != call.data) {
        throw RedeemError::notAllowed("call to " + call.to + " has unexpected arguments");
    }
}

}  // namespace ondrika::Redeem
