#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/trading/polygon_rpc.h"
#include "core/util/encoding.h"
#include "support/fake_polygon_node.h"

namespace ondrika::testing {

// A signed type-2 transaction as the chain received it, read back from its bytes.
struct SentTransaction {
    std::string hash;  // Keccak-256 of the raw bytes, "0x" and hex
    std::uint64_t chainId = 0;
    std::uint64_t nonce = 0;
    std::uint64_t maxPriorityFeePerGas = 0;
    std::uint64_t maxFeePerGas = 0;
    std::uint64_t gas = 0;
    std::string to;  // lower-case hex
    Bytes data;
    std::optional<std::string> signer;  // the address its signature recovers to
};

// A Polygon node over FakePolygonNode that plays the contracts of collecting: eth_call is
// answered by the call's 4-byte selector from scripted balances, payouts, approvals and the pUSD
// balance; calls and gas estimates with a scripted selector revert; sent transactions are read
// back and answered with scripted receipts. The fee reads and POL balance have defaults (tip 30
// gwei, base fee 35 gwei so the maximum is 100 gwei, 1 POL); the pending nonce starts at 7 and
// counts every transaction sent here, as a node's pool does.
class FakeChain {
public:
    // What a sent transaction's receipt says once it is read.
    enum class Receipt { success, reverted, neverMined };

    FakeChain();

    // The RPC client the code under test is given (its transport posts to this node).
    PolygonRPC client() const { return node_.client(); }
    FakePolygonNode& node() { return node_; }
    const FakePolygonNode& node() const { return node_; }

    // Balance of a position id on a ledger, for any owner.
    void setBalance(const std::string& ledger, const Bytes& id, std::uint64_t amount);
    // A settled condition (denominator 0: not settled).
    void setPayouts(const Bytes& conditionID, std::vector<std::uint64_t> numerators, std::uint64_t denominator);
    // getPayout of a V2 position pays amount x numerator / denominator (unset: the whole amount).
    void setV2Payout(const Bytes& positionID, std::uint64_t numerator, std::uint64_t denominator);
    void approve(const std::string& ledger, const std::string& operatorAddress);
    void setCollateral(std::uint64_t millionths);
    // eth_call and eth_estimateGas of data with this selector revert with "execution reverted: <reason>".
    void revert(const Bytes& selector, const std::string& reason);
    void stopReverting(const Bytes& selector);
    // eth_call of this selector answers with this raw reply instead.
    void setCallReply(const Bytes& selector, FakeReply reply);
    // The gas estimate of calls with this selector (any other: 100,000).
    void setGas(const Bytes& selector, std::uint64_t gas);
    void setFees(std::uint64_t tip, std::uint64_t baseFee);
    void setPOLBalance(const std::string& weiQuantity);

    // The receipts of the transactions sent from now on, one per send (the last one repeats);
    // `unminedReads` receipt reads answer null first.
    void setReceipts(std::vector<Receipt> receipts, int unminedReads = 0);
    // The next `count` sends are taken (and will be mined as scripted), but the connection drops
    // before their reply: the sender never hears the hash.
    void loseSendReplies(int count);
    // The receipt of a transaction that is not sent here (one recorded earlier).
    void setReceipt(const std::string& hash, std::optional<bool> success);

    std::vector<SentTransaction> sent() const;
    // eth_call requests whose data begins with this selector.
    std::size_t calls(const Bytes& selector) const;
    std::vector<std::string> methods() const { return node_.methods(); }
    std::size_t count(const std::string& method) const;

private:
    FakeReply call(const Json& request);
    FakeReply estimate(const Json& request);
    FakeReply sendRaw(const Json& request);
    FakeReply receipt(const Json& request);
    FakeReply nonce(const Json& request);
    std::optional<FakeReply> reverted(const Bytes& data) const;

    mutable std::mutex mutex_;
    std::map<std::string, std::uint64_t> balances_;  // ledger (lower case) + ":" + id hex
    std::map<std::string, std::pair<std::vector<std::uint64_t>, std::uint64_t>> payouts_;
    std::map<std::string, std::pair<std::uint64_t, std::uint64_t>> v2Payouts_;
    std::set<std::string> approvals_;  // ledger + ":" + operator, lower case
    std::uint64_t collateral_ = 0;
    std::map<Bytes, std::string> reverts_;
    std::map<Bytes, FakeReply> callReplies_;
    std::map<Bytes, std::uint64_t> gas_;
    std::vector<Receipt> receipts_{Receipt::success};
    int unminedReads_ = 0;
    int lostSendReplies_ = 0;
    std::size_t sends_ = 0;
    std::map<std::string, std::pair<Receipt, int>> pending_;  // hash -> outcome, null reads left
    std::map<std::string, std::optional<bool>> known_;
    std::vector<SentTransaction> sent_;
    FakePolygonNode node_;
};

// Reads a raw EIP-1559 transaction (0x02 and its RLP list); throws std::runtime_error when it
// is not one.
SentTransaction readTransaction(const Bytes& raw);

}  // namespace ondrika::testing
