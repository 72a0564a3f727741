#include "core/trading/eip1559_transaction.h"

#include "core/trading/abi.h"
#include "core/trading/keccak.h"
#include "core/trading/quantity.h"

namespace ondrika {
namespace {

Bytes typed(const std::vector<RLPItem>& items) {
    Bytes list = RLP::encode(RLPItem::list(items));
    list.insert(list.begin(), 0x02);
    return list;
}

}  // namespace

std::vector<RLPItem> EIP1559Transaction::fields() const {
    return {
        RLPItem::string(Quantity::minimal(chainId)),
        RLPItem::string(Quantity::minimal(nonce)),
        RLPItem::string(Quantity::minimal(maxPriorityFeePerGas)),
        RLPItem::string(Quantity::minimal(maxFeePerGas)),
        RLPItem::string(Quantity::minimal(gas)),
        RLPItem::string(ABI::address(to)),
        RLPItem::string({}),  // no value is ever sent
        RLPItem::string(data),
        RLPItem::list({}),  // no access list
    };
}

Bytes EIP1559Transaction::unsignedBytes() const { return typed(fields()); }

Bytes EIP1559Transaction::signingHash() const { return Keccak::hash(unsignedBytes()); }

Bytes EIP1559Transaction::signedBy(const EthWallet& wallet) const {
    std::vector<RLPItem> items = fields();
    const Bytes signature = wallet.sign(Keccak::hash(typed(items)));
    items.push_back(RLPItem::string(Quantity::minimal(static_cast<std::uint64_t>(signature[64] - 27))));
    items.push_back(RLPItem::string(Quantity::minimal(Bytes(signature.begin(), signature.begin() + 32))));
    items.push_back(RLPItem::string(Quantity::minimal(Bytes(signature.begin() + 32, signature.begin() + 64))));
    return typed(items);
}

}  // namespace ondrika
