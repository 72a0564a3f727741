#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/trading/eip712.h"
#include "core/trading/signature_type.h"

// The venue's kinds of account, worked out from public facts alone (no network call): the address
// each kind of contract wallet gets for a signer (CREATE2 from the deployed factories), which kind
// a (signer, wallet) pair is, and the wrapped signature a deposit wallet's signature check reads.
namespace ondrika::PolymarketWallets {

// The factories that deploy the venue's proxy wallets and deposit wallets (the CREATE2 deployers
// below). Collecting names them too, from here: the addresses are kept in this one place.
inline constexpr const char* proxyFactory = "0xaB45c5A4B0c941a2F231C04C3f49182e1A254052";
inline constexpr const char* depositWalletFactory = "0x00000000000Fb5C9ADea0298D729A0CB3823Cc07";

// The kind of account the pair is, first match wins: the wallet is the signer (eoa), one of the
// signer's deposit wallets, its Safe, its proxy wallet; nullopt otherwise. Never fails.
std::optional<SignatureType> classify(std::string_view signer, std::string_view wallet);

// The derived wallet addresses of a signer, EIP-55. An undecodable signer contributes no bytes.
std::string proxyWallet(std::string_view signer);
std::string safeWallet(std::string_view signer);
std::string depositWalletBeacon(std::string_view signer);
std::string depositWalletUUPS(std::string_view signer);

// CREATE2: the last 20 bytes of Keccak-256(0xff, deployer, salt, init-code hash), EIP-55.
std::string create2(std::string_view deployer, const Bytes& salt, const Bytes& bytecodeHash);
// The deposit-wallet factory and the signer as two 32-byte words.
Bytes depositArgs(std::string_view signer);
// Adds argsLength to the 24-bit number in the first three bytes (the code length the leading
// push carries), dropping a carry out of the first byte.
Bytes prefix(const Bytes& bytes, int argsLength);
// Same address text: spaces and tabs trimmed, letter case ignored; no hex parsing.
bool same(std::string_view a, std::string_view b);

// The "TypedDataSign" struct a deposit wallet signs over an order: the order, then the wallet's
// own domain (name "DepositWallet", version "1", chain 137, the wallet, a zero salt).
EIP712Value typedDataSign(const EIP712Value& order, const std::string& wallet);
// The 317 bytes the deposit wallet checks: the 65-byte signature, the exchange's domain hash, the
// order's struct hash, the order's type text and that text's length (16-bit big-endian). Throws
// the TradingError of hashing a bad address or number.
Bytes wrap(const Bytes& signature, const EIP712Value& domain, const EIP712Value& order);

// "Order(uint256 salt,...,bytes32 builder)", the contents type of the wrap.
extern const char* const orderContentsType;

}  // namespace ondrika::PolymarketWallets
