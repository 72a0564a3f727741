#include "core/trading/eth_wallet.h"

#include <secp256k1.h>
#include <secp256k1_recovery.h>

#include <array>

#include "core/trading/eth_encoding.h"
#include "core/trading/keccak.h"
#include "core/trading/trading_error.h"
#include "core/util/wipe.h"

namespace ondrika {
namespace {

// One context for the process, randomised once against side channels, read-only afterwards
// (which the library allows from any number of threads at once).
const secp256k1_context* context() {
    static const secp256k1_context* const shared = [] {
        secp256k1_context* made = secp256k1_context_create(SECP256K1_CONTEXT_NONE);
        if (!made) throw SigningError("The signing library could not start.");
        Bytes seed = secureRandomBytes(32);
        const int randomised = secp256k1_context_randomize(made, seed.data());
        wipe(seed);
        if (!randomised) throw SigningError("The signing library could not start.");
        return made;
    }();
    return shared;
}

std::string addressOf(const secp256k1_pubkey& publicKey) {
    std::array<std::uint8_t, 65> serialised{};
    std::size_t length = serialised.size();
    secp256k1_ec_pubkey_serialize(context(), serialised.data(), &length, &publicKey, SECP256K1_EC_UNCOMPRESSED);
    const Bytes digest = Keccak::hash(serialised.data() + 1, 64);
    return EthWallet::checksum(Bytes(digest.end() - 20, digest.end()));
}

}  // namespace

struct EthWallet::Key {
    std::array<std::uint8_t, 32> secret{};
    ~Key() { wipe(secret); }
};

EthWallet::EthWallet(std::string_view privateKeyHex) {
    std::optional<Bytes> decoded = Hex::decode(privateKeyHex);
    if (!decoded) throw TradingError::badKey();
    WipeOnExit wiping(*decoded);
    if (decoded->size() != 32) throw TradingError::badKey();
    *this = EthWallet(std::move(*decoded));
}

EthWallet::EthWallet(Bytes&& secret) {
    WipeOnExit wiping(secret);
    auto key = std::make_shared<Key>();
    std::copy(secret.begin(), secret.end(), key->secret.begin());
    if (!secp256k1_ec_seckey_verify(context(), key->secret.data())) {
        throw SigningError("The private key is outside the range the signing library accepts.");
    }
    secp256k1_pubkey publicKey;
    if (!secp256k1_ec_pubkey_create(context(), &publicKey, key->secret.data())) {
        throw SigningError("The signing library could not derive the public key.");
    }
    address_ = addressOf(publicKey);
    key_ = std::move(key);
}

EthWallet EthWallet::random() {
    for (;;) {
        Bytes secret = secureRandomBytes(32);
        WipeOnExit wiping(secret);
        // A draw outside the curve's range is vanishingly rare; draw again rather than fail.
        if (secp256k1_ec_seckey_verify(context(), secret.data())) return EthWallet(std::move(secret));
    }
}

Bytes EthWallet::sign(const Bytes& digest) const {
    if (digest.size() != 32) throw SigningError("Only a 32-byte digest can be signed.");
    secp256k1_ecdsa_recoverable_signature signature;
    if (!secp256k1_ecdsa_sign_recoverable(context(), &signature, digest.data(), key_->secret.data(), nullptr,
                                          nullptr)) {
        throw SigningError("The signing library could not sign.");
    }
    Bytes result(65);
    int recoveryID = 0;
    secp256k1_ecdsa_recoverable_signature_serialize_compact(context(), result.data(), &recoveryID, &signature);
    result[64] = static_cast<std::uint8_t>(recoveryID + 27);
    return result;
}

std::string EthWallet::exportPrivateKeyHex() const {
    // Written straight into the one text returned: building it from pieces would leave copies
    // of the digits in memory given back unwiped.
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 + 2 * key_->secret.size());
    text += "0x";
    for (const std::uint8_t byte : key_->secret) {
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 0x0f]);
    }
    return text;
}

std::string EthWallet::checksum(const Bytes& address) {
    const std::string lower = toHex(address);
    const Bytes digest = Keccak::hash(lower);
    std::string text = "0x";
    text.reserve(2 + lower.size());
    for (std::size_t i = 0; i < lower.size(); ++i) {
        const std::uint8_t byte = digest[i / 2];
        const int nibble = i % 2 == 0 ? byte >> 4 : byte & 0x0f;
        const char c = lower[i];
        text.push_back(c >= 'a' && c <= 'f' && nibble >= 8 ? static_cast<char>(c - 'a' + 'A') : c);
    }
    return text;
}

std::optional<std::string> EthWallet::recoverAddress(const Bytes& digest, const Bytes& signature) {
    if (digest.size() != 32 || signature.size() != 65) return std::nullopt;
    const int v = signature[64];
    const int recoveryID = v >= 27 ? v - 27 : v;
    if (recoveryID < 0 || recoveryID > 3) return std::nullopt;
    secp256k1_ecdsa_recoverable_signature parsed;
    if (!secp256k1_ecdsa_recoverable_signature_parse_compact(context(), &parsed, signature.data(), recoveryID)) {
        return std::nullopt;
    }
    secp256k1_pubkey publicKey;
    if (!secp256k1_ecdsa_recover(context(), &publicKey, &parsed, digest.data())) return std::nullopt;
    return addressOf(publicKey);
}

}  // namespace ondrika
