#include "core/trading/trading_secrets.h"

#include <openssl/crypto.h>

namespace ondrika::TradingSecrets {
namespace {

// Wipes a secret's text when it goes out of scope.
struct Wipe {
    std::string& text;
    ~Wipe() { OPENSSL_cleanse(text.data(), text.size()); }
};

}  // namespace

std::optional<EthWallet> wallet(const SecretStore& secrets) {
    std::optional<std::string> text = secrets.get(KeychainAccount::polymarketKey);
    if (!text) return std::nullopt;
    Wipe wipe{*text};
    return EthWallet(*text);
}

void storeWallet(SecretStore& secrets, const EthWallet& wallet) {
    std::optional<std::string> text = wallet.exportPrivateKeyHex();
    Wipe wipe{*text};
    secrets.set(KeychainAccount::polymarketKey, text);
}

std::optional<ClobCredentials> credentials(const SecretStore& secrets) {
    std::optional<std::string> text = secrets.get(KeychainAccount::polymarketClob);
    if (!text) return std::nullopt;
    Wipe wipe{*text};
    try {
        return clobCredentialsFromJson(json::parse(*text));
    } catch (const DecodeError&) {
        return std::nullopt;
    }
}

void storeCredentials(SecretStore& secrets, const ClobCredentials& credentials) {
    std::optional<std::string> text = toJson(credentials).dump();
    Wipe wipe{*text};
    secrets.set(KeychainAccount::polymarketClob, text);
}

void forget(SecretStore& secrets) {
    secrets.set(KeychainAccount::polymarketKey, std::nullopt);
    secrets.set(KeychainAccount::polymarketClob, std::nullopt);
}

}  // namespace ondrika::TradingSecrets
