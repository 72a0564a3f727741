#pragma once

#include <optional>

#include "core/storage/keychain.h"
#include "core/trading/eth_wallet.h"
#include "core/trading/trading_account.h"

// The exchange account's secrets in the keyring: the private key ("polymarket-key", hex text) and
// the API credentials ("polymarket-clob", their JSON text). The key's text is wiped from memory
// once the wallet holds it.
namespace ondrika::TradingSecrets {

// The stored key's wallet, or nullopt when none is stored. A stored text that is no valid key
// throws the wallet's own error (TradingError::badKey or SigningError).
std::optional<EthWallet> wallet(const SecretStore& secrets);
// Keeps the wallet's key; throws KeychainError when the keyring refuses.
void storeWallet(SecretStore& secrets, const EthWallet& wallet);

// The stored credentials; nullopt when none are stored or their text does not decode.
std::optional<ClobCredentials> credentials(const SecretStore& secrets);
void storeCredentials(SecretStore& secrets, const ClobCredentials& credentials);

// Removes both items.
void forget(SecretStore& secrets);

}  // namespace ondrika::TradingSecrets
