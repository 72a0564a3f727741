#pragma once

#include <optional>
#include <string>

#include "core/trading/eth_wallet.h"
#include "core/trading/signature_type.h"
#include "core/util/json.h"

namespace ondrika {

// The exchange account an order-book client signs for. Immutable.
struct TradingAccount {
    EthWallet wallet;             // the signing key; its address is the "signer"
    std::string funder;           // holds the money and is the orders' maker, stored as given
    SignatureType signatureType;  // the kind of account

    // Without a funder the account trades from the wallet's own address.
    TradingAccount(EthWallet wallet, const std::optional<std::string>& funder, SignatureType signatureType);
};

// The order-book API credentials the venue issues for a wallet. The secret is URL-safe base64
// (padding optional) and keys the HMAC of every L2 request; the API key is also every order's owner.
struct ClobCredentials {
    std::string apiKey;
    std::string secret;
    std::string passphrase;
    friend bool operator==(const ClobCredentials&, const ClobCredentials&) = default;
};

// Exactly "apiKey", "secret" and "passphrase", each a required string: the keyring item's text.
Json toJson(const ClobCredentials& credentials);
ClobCredentials clobCredentialsFromJson(JsonView json);  // throws DecodeError naming the key

}  // namespace ondrika
