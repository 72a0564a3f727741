/*
 * Reads the chain state that collecting depends on: approvals, position balances, payouts and the
 * collateral balance. Each method encodes a call, sends it through the RPC client and passes the
 * reply through a decoder, with decoded turning an undecodable reply into an RPC error. The free
 * function ctfPayout does no I/O; it combines balances with the numerators and denominator that
 * ctfPayouts fetched.
 */
#include "core/collect/redeem_chain.h"

#include "core/collect/polygon_contracts.h"
#include "core/trading/abi.h"
#include "core/trading/eth_encoding.h"
#include "core/trading/redeem_error.h"

namespace ondrika {
namespace {

constexpr const char* kApprovalReply = "Unexpected approval reply";
constexpr const char* kBalanceReply = "Unexpected balance reply";
constexpr const char* kPayoutReply = "Unexpected payout reply";

// Unwraps a decoder's result, so that a malformed reply becomes an error instead of being taken
// for false or zero.
template <class T>
T decoded(const std::optional<T>& value, const char* failure) {
    if (!value) throw RedeemError::rpc(failure);
    return *value;
}

}  // namespace

bool RedeemChain::isApproved(const std::string& ledger, const std::string& owner, const std::string& operatorAddress,
                             const CancelToken& cancel) const {
    const Bytes data = ABI::call("isApprovedForAll(address,address)",
                                 {ABIValue::address(owner), ABIValue::address(operatorAddress)});
    return decoded(ABI::decodeBool(rpc_.call(std::nullopt, ledger, data, cancel)), kApprovalReply);
}

std::vector<std::uint64_t> RedeemChain::balances(const std::string& ledger, const std::string& owner,
                                                 const std::vector<Bytes>& ids, const CancelToken& cancel) const {
    // balanceOfBatch pairs owners[i] with ids[i], so the one owner is repeated for each ID.
    std::vector<ABIValue> owners(ids.size(), ABIValue::address(owner));
    std::vector<ABIValue> words;
    words.reserve(ids.size());
    for (const auto& id : ids) words.push_back(ABIValue::uint(id));
    const Bytes data = ABI::call("balanceOfBatch(address[],uint256[])",
                                 {ABIValue::array(std::move(owners)), ABIValue::array(std::move(words))});
    const auto values = decoded(ABI::decodeUIntArray(rpc_.call(std::nullopt, ledger, data, cancel)), kBalanceReply);
    // Callers match balances to IDs by position, so a list of another length can't be used even if
    // it decoded well.
    if (values.size() != ids.size()) throw RedeemError::rpc(kBalanceReply);
    return values;
}

RedeemChain::Payouts RedeemChain::ctfPayouts(const Bytes& conditionID, std::uint64_t outcomes,
                                             const CancelToken& cancel) const {
    const ABIValue condition = ABIValue::fixedBytes(conditionID);
    const Bytes denominatorCall = ABI::call("payoutDenominator(bytes32)", {condition});
    Payouts payouts;
    payouts.denominator = decoded(
        ABI::decodeUInt64(rpc_.call(std::nullopt, PolygonContracts::conditionalTokens, denominatorCall, cancel)),
        kPayoutReply);
    // An unsettled condition returns with an empty numerator list, which saves the calls below;
    // ctfPayout gives nothing for a denominator of 0.
    if (payouts.denominator == 0) return payouts;
    for (std::uint64_t outcome = 0; outcome < outcomes; ++outcome) {
        const Bytes data = ABI::call("payoutNumerators(bytes32,uint256)", {condition, ABIValue::number(outcome)});
        const Json params = Json::array(
            {PolygonRPC::callObject(std::nullopt, PolygonContracts::conditionalTokens, data), "latest"});
        // This request goes out as a raw eth_call whose text reply is decoded here, so bad hex
        // gets its own error before the number is decoded.
        const auto reply = Hex::decode(rpc_.string("eth_call", params, cancel));
        if (!reply) throw RedeemError::rpc("Unexpected eth_call value");
        payouts.numerators.push_back(decoded(ABI::decodeUInt64(*reply), kPayoutReply));
    }
    return payouts;
}

std::uint64_t RedeemChain::v2Payout(const Bytes& positionID, std::uint64_t amount, const CancelToken& cancel) const {
    const Bytes data = ABI::call("getPayout(uint256,uint256)", {ABIValue::uint(positionID), ABIValue::number(amount)});
    return decoded(ABI::decodeUInt64(rpc_.call(std::nullopt, PolygonContracts::positionManager, data, cancel)),
                   kPayoutReply);
}

double RedeemChain::pUSD(const std::string& owner, const CancelToken& cancel) const {
    const Bytes data = ABI::call("balanceOf(address)", {ABIValue::address(owner)});
    const auto units = decoded(ABI::decodeUInt64(rpc_.call(std::nullopt, PolygonContracts::pUSD, data, cancel)),
                               kBalanceReply);
    // Converts millionths to dollars: 2500000 units become 2.5.
    return static_cast<double>(units) / 1'000'000;
}

// Dividing inside the loop rounds each position down separately. With balances 3 and 5, numerators
// 1 and 1 and denominator 2, the terms are 1 and 2, so the total is 3, while dividing the combined
// 8 would give 4.
std::optional<std::uint64_t> ctfPayout(const std::vector<std::uint64_t>& balances,
                                       const std::vector<std::uint64_t>& numerators, std::uint64_t denominator) {
    if (denominator == 0 || balances.size() != numerators.size()) return std::nullopt;
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < balances.size(); ++i) {
        std::uint64_t product = 0;
        // The builtins return true on overflow and leave a wrapped value behind, so the result
        // must be dropped at once.
        if (__builtin_mul_overflow(balances[i], numerators[i], &product)) return std::nullopt;
        if (__builtin_add_overflow(total, product / denominator, &total)) return std::nullopt;
    }
    return total;
}

}  // namespace ondrika
