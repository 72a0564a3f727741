#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/collect/contract_call.h"
#include "core/trading/eth_wallet.h"
#include "core/trading/typed_data.h"
#include "core/util/json.h"

// The signed payloads the venue's relayer accepts, one form per kind of account: PROXY (the proxy
// wallet, through the proxy-wallet factory), SAFE (one Safe transaction, batched through MultiSend
// when there are several calls) and WALLET (a deposit wallet's EIP-712 batch). Pure functions;
// addresses that do not parse throw TradingError::badAddress, a nonce that is not decimal
// RedeemError::relayer "Bad nonce <text>". Byte strings are written "0x" and lower-case hex.
namespace ondrika::RelayerPayload {

inline constexpr const char* metadata = "Collect winnings (Ondrika)";

// A decimal text (the relayer's nonce) as one 32-byte big-endian word; the empty text and
// anything that is not a decimal number below 2^256 throw "Bad nonce <text>".
Bytes decimal32(std::string_view text);

// ---- PROXY ----

// proxy((uint8,address,uint256,bytes)[]) with one (1, target, 0, data) tuple per call.
Bytes proxyData(const std::vector<ContractCall>& calls);
// Keccak-256 of "rlx:", the signer, the proxy factory, the calldata, the relayer fee and gas
// price (zero words), the gas limit and nonce words, the relay hub and the relay address.
Bytes proxyHash(const std::string& from, const Bytes& data, std::uint64_t gasLimit, const std::string& nonce,
                const std::string& relay);
// Signed over the personal-message hash of proxyHash.
Json proxy(const std::vector<ContractCall>& calls, const std::string& proxyWallet, const EthWallet& signer,
           const std::string& nonce, const std::string& relay, std::uint64_t gasLimit);

// ---- SAFE ----

struct SafeTransaction {
    std::string to;
    Bytes data;
    std::uint8_t operation = 0;  // 0 call, 1 delegate call (MultiSend)
    friend bool operator==(const SafeTransaction&, const SafeTransaction&) = default;
};
// One call as it stands (operation 0); any other number as a delegate call of multiSend(bytes)
// over the packed calls (operation 0, target, value 0, data length, data).
SafeTransaction safeTransaction(const std::vector<ContractCall>& calls);
// The SafeTx typed data on chain 137 with the Safe as verifying contract; value, gas and refund
// fields zero.
TypedData safeTxTypedData(const std::string& safe, const std::string& to, const Bytes& data, std::uint8_t operation,
                          const std::string& nonce);
Bytes safeTxHash(const std::string& safe, const std::string& to, const Bytes& data, std::uint8_t operation,
                 const std::string& nonce);
// The Safe's form of an eth_sign signature: v 27/28 becomes 31/32, 0/1 becomes 31/32, any other
// v stays. A signature shorter than 65 bytes comes back unchanged.
Bytes packSafeSignature(Bytes signature);
struct SafeSignature {
    SafeTransaction transaction;
    Bytes signature;  // packed
};
// The transaction of the calls and the signer's packed signature over the personal-message hash
// of its Safe hash.
SafeSignature safeSignature(const std::string& safe, const std::vector<ContractCall>& calls, const EthWallet& signer,
                            const std::string& nonce);
// execTransaction(to, 0, data, operation, 0, 0, 0, 0x0, 0x0, signature): only for the dry run.
Bytes execTransaction(const std::string& to, const Bytes& data, std::uint8_t operation, const Bytes& signature);
Json safe(const std::vector<ContractCall>& calls, const std::string& safe, const EthWallet& signer,
          const std::string& nonce);
// The SAFE payload of a transaction already signed (by `signer`, an address) for this nonce.
Json safe(const SafeSignature& signed_, const std::string& safe, const std::string& signer, const std::string& nonce);

// ---- WALLET ----

// The deposit wallet's "Batch" typed data (domain "DepositWallet", version "1", chain 137).
TypedData batchTypedData(const std::string& wallet, const std::string& nonce, std::uint64_t deadline,
                         const std::vector<ContractCall>& calls);
// Signed over the batch digest itself, without a personal-message prefix.
Json depositWallet(const std::vector<ContractCall>& calls, const std::string& wallet, const EthWallet& signer,
                   const std::string& nonce, std::uint64_t deadline);

}  // namespace ondrika::RelayerPayload
