#include "core/trading/trading_secrets.h"

#include "core/storage/secret_record.h"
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
    return SecretRecord::read(secrets, KeychainAccount::polymarketClob, clobCredentialsFromJson);
}

void storeCredentials(SecretStore& secrets, const ClobCredentials& credentials) {
    SecretRecord::store(secrets, KeychainAccount::polymarketClob, toJson(credentials));
}

void forget(SecretStore& secrets) {
    secrets.set(KeychainAccount::polymarketKey, std::nullopt);
    secrets.set(KeychainAccount::polymarketClob, std::nullopt);
}

}  // namespace ondrika::TradingSecrets
