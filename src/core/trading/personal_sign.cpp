#include "core/trading/personal_sign.h"

#include <string>

#include "core/trading/keccak.h"

namespace ondrika::PersonalSign {

Bytes hash(const Bytes& message) {
    const std::string prefix = "\x19" "Ethereum Signed Message:\n" + std::to_string(message.size());
    Bytes preimage(prefix.begin(), prefix.end());
    preimage.insert(preimage.end(), message.begin(), message.end());
    return Keccak::hash(preimage);
}

Bytes sign(const Bytes& message, const EthWallet& wallet) { return wallet.sign(hash(message)); }

}  // namespace ondrika::PersonalSign
