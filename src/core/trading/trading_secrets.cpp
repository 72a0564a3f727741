#include "core/trading/trading_secrets.h"

#include "core/util/wipe.h"

namespace ondrika::TradingSecrets {

std::optional<EthWallet> wallet(const SecretStore& secrets) {
    std::optional<std::string> text = secrets.get(KeychainAccount::polymarketKey);
    if (!text) return std::nullopt;
    WipeOnExit wiping(*text);
    return EthWallet(*text);
}

void storeWallet(SecretStore& secrets, const EthWallet& wallet) {
    std::optional<std::string> text = wallet.exportPrivateKeyHex();
    WipeOnExit wiping(*text);
    secrets.set(KeychainAccount::polymarketKey, text);
}

std::optional<ClobCredentials> credentials(const SecretStore& secrets) {
    std::optional<std::string> text = secrets.get(KeychainAccount::polymarketClob);
    if (!text) return std::nullopt;
    WipeOnExit wiping(*text);
    try {
        return clobCredentialsFromJson(json::parse(*text));
    } catch (const DecodeError&) {
        return std::nullopt;
    }
}

void storeCredentials(SecretStore& secrets, const ClobCredentials& credentials) {
    std::optional<std::string> text = toJson(credentials).dump();
    WipeOnExit wiping(*text);
    secrets.set(KeychainAccount::polymarketClob, text);
}

void forget(SecretStore& secrets) {
    secrets.set(KeychainAccount::polymarketKey, std::nullopt);
    secrets.set(KeychainAccount::polymarketClob, std::nullopt);
}

}  // namespace ondrika::TradingSecrets
