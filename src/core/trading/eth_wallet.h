#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/util/encoding.h"
#include "core/util/error.h"

namespace ondrika {

// The signing library refused: a 32-byte key outside the curve's range, a digest that is not
// 32 bytes, or a failure of the library itself. Never carries key material.
class SigningError : public Error {
public:
    using Error::Error;
};

// The user's signing key and its Ethereum address. Immutable; copies share the key, which lives
// only in memory and is wiped when the last copy goes. Nothing here prints or stores the key.
class EthWallet {
public:
    // From hex text (see Hex::decode: "0x" optional, 63 digits read with a leading zero). Text
    // that is not hex or not 32 bytes throws TradingError::badKey; a zero key or one at or above
    // the curve order throws SigningError. The text is not kept.
    explicit EthWallet(std::string_view privateKeyHex);
    // A fresh key from the operating system's secure random source.
    static EthWallet random();

    // EIP-55 mixed-case text, "0x" and 40 digits.
    const std::string& address() const { return address_; }

    // A recoverable signature of a 32-byte digest: r, s (low-S, deterministic RFC 6979 nonce) and
    // v = recovery id + 27. Any other digest length throws SigningError and signs nothing.
    Bytes sign(const Bytes& digest) const;

    // The key as "0x" and 64 lower-case digits, only for putting it into the keyring (a fresh key
    // must be kept by its owner). Never log or show it.
    std::string exportPrivateKeyHex() const;

    // EIP-55 text of a 20-byte address: a letter is upper case where the Keccak-256 of the
    // 40 lower-case digits has a nibble of 8 or more. No bytes give "0x".
    static std::string checksum(const Bytes& address);

    // The address whose key made `signature` (65 bytes, v 27 or 28, or 0 or 1) over `digest`, or
    // nullopt when it recovers to nothing.
    static std::optional<std::string> recoverAddress(const Bytes& digest, const Bytes& signature);

private:
    struct Key;
    explicit EthWallet(Bytes&& secret);
    std::shared_ptr<const Key> key_;
    std::string address_;
};

}  // namespace ondrika
