#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/trading/polygon_rpc.h"
#include "core/util/cancel.h"
#include "core/util/encoding.h"

namespace ondrika {

// The read-only contract calls of collecting, each one or more eth_call requests at the latest
// block without a sender. Amounts are millionths (shares, payouts and pUSD all have 6 decimals).
// A reply that does not decode throws RedeemError::rpc ("Unexpected approval reply", "Unexpected
// balance reply", "Unexpected payout reply"); an owner, operator or ledger that is no address
// throws TradingError::badAddress before anything is sent; the RPC client's errors pass unchanged.
class RedeemChain {
public:
    explicit RedeemChain(PolygonRPC rpc) : rpc_(std::move(rpc)) {}
    const PolygonRPC& rpc() const { return rpc_; }

    // isApprovedForAll(owner, operator) on the ledger.
    bool isApproved(const std::string& ledger, const std::string& owner, const std::string& operatorAddress,
                    const CancelToken& cancel = {}) const;
    // balanceOfBatch([owner x n], ids) on the ledger: one balance per id, in order.
    std::vector<std::uint64_t> balances(const std::string& ledger, const std::string& owner,
                                        const std::vector<Bytes>& ids, const CancelToken& cancel = {}) const;

    struct Payouts {
        std::vector<std::uint64_t> numerators;
        std::uint64_t denominator = 0;  // 0: the condition is not settled
        friend bool operator==(const Payouts&, const Payouts&) = default;
    };
    // The denominator, then (only when it is not 0) the numerator of each outcome in turn.
    Payouts ctfPayouts(const Bytes& conditionID, std::uint64_t outcomes, const CancelToken& cancel = {}) const;
    // getPayout(position, amount) on the V2 position manager.
    std::uint64_t v2Payout(const Bytes& positionID, std::uint64_t amount, const CancelToken& cancel = {}) const;
    // The owner's collateral balance in dollars.
    double pUSD(const std::string& owner, const CancelToken& cancel = {}) const;

private:
    PolygonRPC rpc_;
};

// What redeeming Conditional Tokens positions pays: the sum of balance x numerator / denominator,
// each term rounded down by itself. Nothing for an unsettled condition (denominator 0), lists of
// different length, or a product or sum past 64 bits.
std::optional<std::uint64_t> ctfPayout(const std::vector<std::uint64_t>& balances,
                                       const std::vector<std::uint64_t>& numerators, std::uint64_t denominator);

}  // namespace ondrika
