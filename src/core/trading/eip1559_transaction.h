#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/trading/eth_wallet.h"
#include "core/trading/rlp.h"

namespace ondrika {

// A type-2 (EIP-1559) transaction as the wallet sends its own: no native value and an empty
// access list. Fields in the wire order.
struct EIP1559Transaction {
    std::uint64_t chainId = 137;
    std::uint64_t nonce = 0;
    std::uint64_t maxPriorityFeePerGas = 0;  // wei per gas
    std::uint64_t maxFeePerGas = 0;          // wei per gas
    std::uint64_t gas = 0;
    std::string to;  // the called contract, "0x" and 40 hex digits
    Bytes data;

    friend bool operator==(const EIP1559Transaction&, const EIP1559Transaction&) = default;

    // The nine items: the five numbers, `to`'s 20 bytes, the value 0, the data, the empty
    // access list. Throws TradingError::badAddress for a `to` that is not a strict address.
    std::vector<RLPItem> fields() const;
    // 0x02 followed by the RLP list of the nine items.
    Bytes unsignedBytes() const;
    // Keccak-256 of unsignedBytes().
    Bytes signingHash() const;
    // The raw transaction for eth_sendRawTransaction: 0x02 and the RLP list of the nine items,
    // the y-parity (v - 27) and r and s without leading zero bytes.
    Bytes signedBy(const EthWallet& wallet) const;
};

}  // namespace ondrika
