#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/collect/redeemable_position.h"
#include "core/trading/abi.h"
#include "core/util/encoding.h"

namespace ondrika {

// One contract call of a collection: what is sent, and a line for the user.
struct ContractCall {
    std::string to;       // the target contract, "0x" and 40 hex digits
    Bytes data;           // selector and ABI-encoded arguments
    std::string summary;  // for display only: the allow-list never reads it
    friend bool operator==(const ContractCall&, const ContractCall&) = default;
};

// The only three calls collecting ever makes, and the gate in front of every one of them.
namespace Redeem {

// The two outcome slots of a two-outcome condition: uint256 1 and 2.
const std::vector<ABIValue>& indexSets();

// redeemPositions(pUSD, 0x0, conditionID, [1, 2]) on the neg-risk or the standard collateral
// adapter. A condition id other than 32 bytes: RedeemError::notAllowed "condition ID must be 32 bytes".
ContractCall ctfRedeem(const Bytes& conditionID, bool negRisk);
// redeem(bytes31 of the condition, outcome, amount in millionths of a share) on the V2 router. A
// condition id that is not 32 bytes ending in 0, or an outcome other than 0 or 1:
// RedeemError::notAllowed "bad V2 condition or outcome".
ContractCall v2Redeem(const Bytes& conditionID, std::int64_t outcomeIndex, std::uint64_t amount);
// setApprovalForAll(operator, true) on the ledger. An operator that is no address throws
// TradingError::badAddress; the ledger text becomes `to` unchanged.
ContractCall approval(const std::string& ledger, const std::string& operatorAddress);

// The ledger that holds a system's positions and the operator that must be approved on it.
struct Approval {
    std::string ledger;
    std::string operatorAddress;
    friend bool operator==(const Approval&, const Approval&) = default;
};
Approval requiredApproval(const PositionSystem& system);

// Decodes the call, rebuilds it with its builder and accepts it only when target and calldata
// are the same byte for byte; anything else throws RedeemError::notAllowed saying what was wrong.
void checkAllowed(const ContractCall& call);

// The 4-byte selectors of the three calls.
const Bytes& approvalSelector();
const Bytes& ctfRedeemSelector();
const Bytes& v2RedeemSelector();
// The call's data begins with the approval selector.
bool isApproval(const ContractCall& call);

}  // namespace Redeem
}  // namespace ondrika
