#include "core/trading/trading_account.h"

namespace ondrika {

TradingAccount::TradingAccount(EthWallet wallet, const std::optional<std::string>& funder, SignatureType signatureType)
    : wallet(std::move(wallet)), funder(funder.value_or(this->wallet.address())), signatureType(signatureType) {}

Json toJson(const ClobCredentials& credentials) {
    Json json = Json::object();
    json["apiKey"] = credentials.apiKey;
    json["secret"] = credentials.secret;
    json["passphrase"] = credentials.passphrase;
    return json;
}

ClobCredentials clobCredentialsFromJson(JsonView json) {
    return {json::requireString(json, "apiKey"), json::requireString(json, "secret"),
            json::requireString(json, "passphrase")};
}

}  // namespace ondrika
