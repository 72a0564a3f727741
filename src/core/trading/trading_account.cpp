#include "core/trading/trading_account.h"

#include "core/util/json_table.h"

namespace ondrika {

TradingAccount::TradingAccount(EthWallet wallet, const std::optional<std::string>& funder, SignatureType signatureType)
    : wallet(std::move(wallet)), funder(funder.value_or(this->wallet.address())), signatureType(signatureType) {}

namespace {

const auto kClobCredentialsFields =
    json::fields(json::field("apiKey", &ClobCredentials::apiKey), json::field("secret", &ClobCredentials::secret),
                 json::field("passphrase", &ClobCredentials::passphrase));

}  // namespace

Json toJson(const ClobCredentials& credentials) { return json::write(credentials, kClobCredentialsFields); }
ClobCredentials clobCredentialsFromJson(JsonView json) {
    return json::read<ClobCredentials>(json, kClobCredentialsFields);
}

}  // namespace ondrika
