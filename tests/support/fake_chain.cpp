#include "support/fake_chain.h"

#include <algorithm>
#include <stdexcept>

#include "core/trading/abi.h"
#include "core/trading/eip1559_transaction.h"
#include "core/trading/eth_encoding.h"
#include "core/trading/keccak.h"
#include "core/trading/quantity.h"
#include "core/util/text.h"

namespace ondrika::testing {
namespace {

constexpr std::uint64_t kGwei = 1'000'000'000;

std::string lower(const std::string& text) { return Text::lowercase(text); }
std::string key(const std::string& ledger, const Bytes& id) { return lower(ledger) + ":" + toHex(id); }

Bytes dataOf(const Json& request) {
    const auto& params = request.at("params");
    const auto& object = params.at(0);
    return Hex::decode(object.value("data", "0x")).value_or(Bytes());
}

std::string toOf(const Json& request) { return request.at("params").at(0).value("to", ""); }

Bytes word(const Bytes& data, std::size_t index) {
    const std::size_t start = 4 + 32 * index;
    if (data.size() < start + 32) return Bytes(32, 0);
    return Bytes(data.begin() + static_cast<std::ptrdiff_t>(start), data.begin() + static_cast<std::ptrdiff_t>(start + 32));
}

std::uint64_t number(const Bytes& word) { return ABI::uint64(word).value_or(0); }

FakeReply wordReply(std::uint64_t value) { return FakePolygonNode::resultReply(Hex::encode(UInt256Bytes::from(value))); }

// ---- RLP, just enough to read a typed transaction back ----

struct Item {
    bool list = false;
    Bytes bytes;
    std::vector<Item> items;
};

std::size_t lengthAt(const Bytes& data, std::size_t at, std::size_t count) {
    std::size_t length = 0;
    for (std::size_t i = 0; i < count; ++i) length = (length << 8) | data.at(at + i);
    return length;
}

Item decodeItem(const Bytes& data, std::size_t& at) {
    const std::uint8_t head = data.at(at);
    Item item;
    std::size_t start = at + 1;
    std::size_t length = 0;
    if (head < 0x80) {
        item.bytes = {head};
        at += 1;
        return item;
    }
    if (head <= 0xb7) {
        length = head - 0x80u;
    } else if (head <= 0xbf) {
        length = lengthAt(data, start, head - 0xb7u);
        start += head - 0xb7u;
    } else if (head <= 0xf7) {
        item.list = true;
        length = head - 0xc0u;
    } else {
        item.list = true;
        length = lengthAt(data, start, head - 0xf7u);
        start += head - 0xf7u;
    }
    if (start + length > data.size()) throw std::runtime_error("RLP item runs past the end");
    if (item.list) {
        std::size_t inner = start;
        while (inner < start + length) item.items.push_back(decodeItem(data, inner));
    } else {
        item.bytes.assign(data.begin() + static_cast<std::ptrdiff_t>(start),
                          data.begin() + static_cast<std::ptrdiff_t>(start + length));
    }
    at = start + length;
    return item;
}

std::uint64_t integer(const Item& item) {
    std::uint64_t value = 0;
    for (const auto byte : item.bytes) value = (value << 8) | byte;
    return value;
}

Bytes padded(const Bytes& bytes) {
    Bytes word(32 - std::min<std::size_t>(32, bytes.size()), 0);
    word.insert(word.end(), bytes.begin(), bytes.end());
    return word;
}

}  // namespace

SentTransaction readTransaction(const Bytes& raw) {
    if (raw.empty() || raw[0] != 0x02) throw std::runtime_error("not a type-2 transaction");
    std::size_t at = 1;
    const Item list = decodeItem(raw, at);
    if (!list.list || list.items.size() != 12 || at != raw.size()) throw std::runtime_error("not a signed type-2 list");
    SentTransaction sent;
    sent.hash = Hex::encode(Keccak::hash(raw));
    sent.chainId = integer(list.items[0]);
    sent.nonce = integer(list.items[1]);
    sent.maxPriorityFeePerGas = integer(list.items[2]);
    sent.maxFeePerGas = integer(list.items[3]);
    sent.gas = integer(list.items[4]);
    sent.to = Hex::encode(list.items[5].bytes);
    sent.data = list.items[7].bytes;

    EIP1559Transaction unsigned_;
    unsigned_.chainId = sent.chainId;
    unsigned_.nonce = sent.nonce;
    unsigned_.maxPriorityFeePerGas = sent.maxPriorityFeePerGas;
    unsigned_.maxFeePerGas = sent.maxFeePerGas;
    unsigned_.gas = sent.gas;
    unsigned_.to = sent.to;
    unsigned_.data = sent.data;
    Bytes signature = padded(list.items[10].bytes);
    const Bytes s = padded(list.items[11].bytes);
    signature.insert(signature.end(), s.begin(), s.end());
    signature.push_back(static_cast<std::uint8_t>(27 + integer(list.items[9])));
    sent.signer = EthWallet::recoverAddress(unsigned_.signingHash(), signature);
    return sent;
}

FakeChain::FakeChain() {
    node_.setHandler("eth_call", [this](const Json& request) { return call(request); });
    node_.setHandler("eth_estimateGas", [this](const Json& request) { return estimate(request); });
    node_.setHandler("eth_sendRawTransaction", [this](const Json& request) { return sendRaw(request); });
    node_.setHandler("eth_getTransactionReceipt", [this](const Json& request) { return receipt(request); });
    node_.setHandler("eth_getTransactionCount", [this](const Json& request) { return nonce(request); });
    node_.setResult("eth_getBalance", "0xde0b6b3a7640000");  // 1 POL
    setFees(30 * kGwei, 35 * kGwei);
}

void FakeChain::setBalance(const std::string& ledger, const Bytes& id, std::uint64_t amount) {
    std::lock_guard lock(mutex_);
    balances_[key(ledger, id)] = amount;
}

void FakeChain::setPayouts(const Bytes& conditionID, std::vector<std::uint64_t> numerators, std::uint64_t denominator) {
    std::lock_guard lock(mutex_);
    payouts_[toHex(conditionID)] = {std::move(numerators), denominator};
}

void FakeChain::setV2Payout(const Bytes& positionID, std::uint64_t numerator, std::uint64_t denominator) {
    std::lock_guard lock(mutex_);
    v2Payouts_[toHex(positionID)] = {numerator, denominator};
}

void FakeChain::approve(const std::string& ledger, const std::string& operatorAddress) {
    std::lock_guard lock(mutex_);
    approvals_.insert(lower(ledger) + ":" + lower(operatorAddress));
}

void FakeChain::setCollateral(std::uint64_t millionths) {
    std::lock_guard lock(mutex_);
    collateral_ = millionths;
}

void FakeChain::revert(const Bytes& selector, const std::string& reason) {
    std::lock_guard lock(mutex_);
    reverts_[selector] = reason;
}

void FakeChain::stopReverting(const Bytes& selector) {
    std::lock_guard lock(mutex_);
    reverts_.erase(selector);
}

void FakeChain::setCallReply(const Bytes& selector, FakeReply reply) {
    std::lock_guard lock(mutex_);
    callReplies_[selector] = std::move(reply);
}

void FakeChain::setGas(const Bytes& selector, std::uint64_t gas) {
    std::lock_guard lock(mutex_);
    gas_[selector] = gas;
}

void FakeChain::setFees(std::uint64_t tip, std::uint64_t baseFee) {
    node_.setResult("eth_maxPriorityFeePerGas", Quantity::hex(tip));
    node_.setResult("eth_getBlockByNumber", Json{{"number", "0x10"}, {"baseFeePerGas", Quantity::hex(baseFee)}});
}

void FakeChain::setPOLBalance(const std::string& weiQuantity) { node_.setResult("eth_getBalance", weiQuantity); }

void FakeChain::setReceipts(std::vector<Receipt> receipts, int unminedReads) {
    std::lock_guard lock(mutex_);
    receipts_ = std::move(receipts);
    unminedReads_ = unminedReads;
    sends_ = 0;
}

void FakeChain::loseSendReplies(int count) {
    std::lock_guard lock(mutex_);
    lostSendReplies_ = count;
}

void FakeChain::setReceipt(const std::string& hash, std::optional<bool> success) {
    std::lock_guard lock(mutex_);
    known_[lower(hash)] = success;
}

std::vector<SentTransaction> FakeChain::sent() const {
    std::lock_guard lock(mutex_);
    return sent_;
}

std::size_t FakeChain::calls(const Bytes& selector) const {
    std::size_t found = 0;
    for (const auto& request : node_.requests()) {
        if (request.value("method", "") != "eth_call") continue;
        const Bytes data = dataOf(request);
        if (data.size() >= 4 && Bytes(data.begin(), data.begin() + 4) == selector) ++found;
    }
    return found;
}

std::size_t FakeChain::count(const std::string& method) const {
    const auto all = methods();
    return static_cast<std::size_t>(std::count(all.begin(), all.end(), method));
}

std::optional<FakeReply> FakeChain::reverted(const Bytes& data) const {
    if (data.size() < 4) return std::nullopt;
    const auto found = reverts_.find(Bytes(data.begin(), data.begin() + 4));
    if (found == reverts_.end()) return std::nullopt;
    return FakePolygonNode::errorReply(
        {{"code", 3}, {"message", "execution reverted: " + found->second}, {"data", "0x08c379a0"}});
}

FakeReply FakeChain::call(const Json& request) {
    const Bytes data = dataOf(request);
    const std::string to = toOf(request);
    std::lock_guard lock(mutex_);
    if (auto refusal = reverted(data)) return *refusal;
    if (data.size() < 4) return FakePolygonNode::resultReply("0x");
    const Bytes selector(data.begin(), data.begin() + 4);
    if (const auto raw = callReplies_.find(selector); raw != callReplies_.end()) return raw->second;

    if (selector == ABI::selector("isApprovedForAll(address,address)")) {
        const Bytes operatorWord = word(data, 1);
        const std::string operatorText = Hex::encode(Bytes(operatorWord.begin() + 12, operatorWord.end()));
        return wordReply(approvals_.count(lower(to) + ":" + operatorText) ? 1 : 0);
    }
    if (selector == ABI::selector("balanceOfBatch(address[],uint256[])")) {
        const std::size_t idsAt = number(word(data, 1)) / 32;
        const std::size_t count = number(word(data, idsAt));
        Bytes reply = UInt256Bytes::from(32);
        const Bytes length = UInt256Bytes::from(count);
        reply.insert(reply.end(), length.begin(), length.end());
        for (std::size_t i = 0; i < count; ++i) {
            const auto found = balances_.find(key(to, word(data, idsAt + 1 + i)));
            const Bytes value = UInt256Bytes::from(found == balances_.end() ? 0 : found->second);
            reply.insert(reply.end(), value.begin(), value.end());
        }
        return FakePolygonNode::resultReply(Hex::encode(reply));
    }
    if (selector == ABI::selector("payoutDenominator(bytes32)")) {
        const auto found = payouts_.find(toHex(word(data, 0)));
        return wordReply(found == payouts_.end() ? 0 : found->second.second);
    }
    if (selector == ABI::selector("payoutNumerators(bytes32,uint256)")) {
        const auto found = payouts_.find(toHex(word(data, 0)));
        const std::uint64_t index = number(word(data, 1));
        if (found == payouts_.end() || index >= found->second.first.size()) return wordReply(0);
        return wordReply(found->second.first[index]);
    }
    if (selector == ABI::selector("getPayout(uint256,uint256)")) {
        const std::uint64_t amount = number(word(data, 1));
        const auto found = v2Payouts_.find(toHex(word(data, 0)));
        if (found == v2Payouts_.end()) return wordReply(amount);
        return wordReply(amount * found->second.first / found->second.second);
    }
    if (selector == ABI::selector("balanceOf(address)")) return wordReply(collateral_);
    if (selector == ABI::selector(
                        "execTransaction(address,uint256,bytes,uint8,uint256,uint256,uint256,address,address,bytes)")) {
        return wordReply(1);
    }
    return FakePolygonNode::resultReply("0x");
}

FakeReply FakeChain::estimate(const Json& request) {
    const Bytes data = dataOf(request);
    std::lock_guard lock(mutex_);
    if (auto refusal = reverted(data)) return *refusal;
    std::uint64_t gas = 100'000;
    if (data.size() >= 4) {
        if (const auto found = gas_.find(Bytes(data.begin(), data.begin() + 4)); found != gas_.end()) gas = found->second;
    }
    return FakePolygonNode::resultReply(Quantity::hex(gas));
}

FakeReply FakeChain::sendRaw(const Json& request) {
    const Bytes raw = Hex::decode(request.at("params").at(0).get<std::string>()).value_or(Bytes());
    SentTransaction sent = readTransaction(raw);
    std::lock_guard lock(mutex_);
    const Receipt outcome = receipts_.at(std::min(sends_, receipts_.size() - 1));
    ++sends_;
    pending_[sent.hash] = {outcome, unminedReads_};
    sent_.push_back(sent);
    FakeReply reply = FakePolygonNode::resultReply(sent.hash);
    if (lostSendReplies_ > 0) {
        --lostSendReplies_;
        reply.dropBody = true;
    }
    return reply;
}

FakeReply FakeChain::nonce(const Json&) {
    std::lock_guard lock(mutex_);
    return FakePolygonNode::resultReply(Quantity::hex(7 + sent_.size()));
}

FakeReply FakeChain::receipt(const Json& request) {
    const std::string hash = lower(request.at("params").at(0).get<std::string>());
    std::lock_guard lock(mutex_);
    std::optional<bool> success;
    if (const auto known = known_.find(hash); known != known_.end()) {
        success = known->second;
    } else if (const auto found = pending_.find(hash); found != pending_.end()) {
        auto& [outcome, unmined] = found->second;
        if (unmined > 0) {
            --unmined;
        } else if (outcome != Receipt::neverMined) {
            success = outcome == Receipt::success;
        }
    }
    if (!success) return FakePolygonNode::resultReply(nullptr);
    return FakePolygonNode::resultReply({{"transactionHash", hash}, {"status", *success ? "0x1" : "0x0"}});
}

}  // namespace ondrika::testing
