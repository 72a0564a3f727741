#pragma once

#include "core/trading/eth_wallet.h"

// EIP-191 personal messages (version 0x45), as wallets sign them for "personal_sign".
namespace ondrika::PersonalSign {

// Keccak-256 of 0x19 "Ethereum Signed Message:\n", the message length in decimal digits, the message.
Bytes hash(const Bytes& message);
// The wallet's signature of hash(message), v 27 or 28.
Bytes sign(const Bytes& message, const EthWallet& wallet);

}  // namespace ondrika::PersonalSign
