#include "core/trading/polymarket_trader.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <chrono>

#include "core/trading/eip712.h"
#include "core/trading/eth_encoding.h"
#include "core/trading/trading_error.h"
#include "core/util/text.h"
#include "core/util/wipe.h"

namespace ondrika {
namespace {

constexpr const char* kConnectFirst = "Connect your Polymarket account first.";
constexpr const char* kDamagedCredentials = "Stored Polymarket credentials are damaged. Reconnect your account.";
constexpr const char* kNoCredentials = "no API credentials were issued";
constexpr const char* kAttestation = "This message attests that I control the given wallet";

std::string wholeSeconds(const Clock& clock) {
    const auto since = std::chrono::duration_cast<std::chrono::seconds>(clock.now().time_since_epoch());
    return std::to_string(since.count());
}

std::string replaced(std::string text, char from, char to) {
    std::replace(text.begin(), text.end(), from, to);
    return text;
}

}  // namespace

std::optional<PolymarketTrader::Side> PolymarketTrader::side(long long raw) {
    if (raw == 0) return Side::buy;
    if (raw == 1) return Side::sell;
    return std::nullopt;
}

const char* PolymarketTrader::name(Side side) { return side == Side::buy ? "BUY" : "SELL"; }

const Bytes& PolymarketTrader::zero32() {
    static const Bytes zeros(32, 0);
    return zeros;
}

PolymarketTrader::PolymarketTrader(TradingAccount account, std::optional<ClobCredentials> credentials, HTTPClient http,
                                   Endpoints endpoints, Borrowed<Clock> clock)
    : account(std::move(account)),
      credentials(std::move(credentials)),
      http(std::move(http)),
      endpoints(std::move(endpoints)),
      clock(clock) {}

std::map<std::string, std::string> PolymarketTrader::l1Headers(std::uint64_t nonce) const {
    const std::string timestamp = wholeSeconds(*clock);
    const EIP712Value message = EIP712Value::structure(
        "ClobAuth", {
                        {"address", "address", EIP712Value::address(account.wallet.address())},
                        {"timestamp", "string", EIP712Value::string(timestamp)},
                        {"nonce", "uint256", EIP712Value::uint(std::to_string(nonce))},
                        {"message", "string", EIP712Value::string(kAttestation)},
                    });
    const EIP712Value domain = EIP712::domain("ClobAuthDomain", "1", chainId, std::nullopt);
    const Bytes signature = account.wallet.sign(EIP712::digest(domain, message));
    return {
        {"POLY_ADDRESS", account.wallet.address()},
        {"POLY_SIGNATURE", Hex::encode(signature)},
        {"POLY_TIMESTAMP", timestamp},
        {"POLY_NONCE", std::to_string(nonce)},
    };
}

ClobCredentials PolymarketTrader::credentialsRequest(const std::string& method, const std::string& path,
                                                     const CancelToken& cancel) const {
    HTTPRequest request;
    request.method = method;
    request.url = clob() + path;
    request.idleTimeout = timeout;
    request.freshConnection = method != "GET";
    for (auto& [name, value] : l1Headers(0)) request.headers.emplace(name, std::move(value));
    const HTTPResponse response = http.send(request, cancel);
    if (response.status == 200) {
        const JsonDocument reply = json::parse(response.body);
        const auto apiKey = json::lenientString(reply, "apiKey");
        const auto secret = json::lenientString(reply, "secret");
        const auto passphrase = json::lenientString(reply, "passphrase");
        if (apiKey && secret && passphrase) return {*apiKey, *secret, *passphrase};
    }
    // A credentials reply may carry the issued key, secret and passphrase whatever its status, and
    // users are asked to pass on the message they were shown: it is never echoed, save for the
    // reply's own error string.
    std::string refusal = kNoCredentials;
    if (const auto reply = json::tryParse(response.body)) {
        if (const auto error = json::lenientString(*reply, "error")) refusal += " (" + *error + ")";
    }
    throw TradingError::exchange(refusal);
}

ClobCredentials PolymarketTrader::obtainCredentials(const CancelToken& cancel) const {
    try {
        return credentialsRequest("GET", "/auth/derive-api-key", cancel);
    } catch (const Cancelled&) {
        throw;
    } catch (const std::exception&) {
        // None derived for this wallet yet (or the call failed): create them instead.
    }
    return credentialsRequest("POST", "/auth/api-key", cancel);
}

std::optional<std::string> PolymarketTrader::l2Signature(std::string_view secret, std::string_view timestamp,
                                                         std::string_view method, std::string_view path,
                                                         std::string_view body) {
    // Room for the padding from the start: growing the text would give back a copy of the
    // secret unwiped.
    std::string keyText;
    keyText.reserve(secret.size() + 3);
    keyText.append(secret);
    WipeOnExit wipingText(keyText);
    std::replace(keyText.begin(), keyText.end(), '-', '+');
    std::replace(keyText.begin(), keyText.end(), '_', '/');
    while (keyText.size() % 4 != 0) keyText.push_back('=');
    std::optional<Bytes> key = base64Decode(keyText);
    if (!key) return std::nullopt;
    WipeOnExit wipingKey(*key);

    std::string signedText;
    signedText.reserve(timestamp.size() + method.size() + path.size() + body.size());
    signedText.append(timestamp).append(method).append(path).append(body);
    Bytes code(EVP_MAX_MD_SIZE);
    unsigned int length = 0;
    const bool done = HMAC(EVP_sha256(), key->data(), static_cast<int>(key->size()),
                           reinterpret_cast<const unsigned char*>(signedText.data()), signedText.size(), code.data(),
                           &length) != nullptr;
    if (!done) return std::nullopt;
    code.resize(length);
    return replaced(replaced(base64Encode(code), '+', '-'), '/', '_');
}

void PolymarketTrader::requireCredentials() const {
    if (!credentials) throw TradingError::notConfigured(kConnectFirst);
}

std::string PolymarketTrader::l2Request(const std::string& method, const std::string& path, const std::string& query,
                                        const std::optional<std::string>& body, const CancelToken& cancel) const {
    HTTPResponse response = l2Send(method, path, query, body, cancel);
    if (response.status < 200 || response.status > 299) {
        throw TradingError::exchange("HTTP " + std::to_string(response.status) + ": " + message(response.body));
    }
    return std::move(response.body);
}

HTTPResponse PolymarketTrader::l2Send(const std::string& method, const std::string& path, const std::string& query,
                                      const std::optional<std::string>& body, const CancelToken& cancel) const {
    requireCredentials();
    const std::string timestamp = wholeSeconds(*clock);
    const std::string bodyText = body ? Text::validUTF8(*body) : std::string();
    const auto signature = l2Signature(credentials->secret, timestamp, method, path, bodyText);
    if (!signature) throw TradingError::notConfigured(kDamagedCredentials);

    HTTPRequest request;
    request.method = method;
    request.url = clob() + path + (query.empty() ? "" : "?" + query);
    request.body = body;
    request.idleTimeout = timeout;
    request.freshConnection = method != "GET";
    request.headers = {
        {"Content-Type", "application/json"},
        {"POLY_ADDRESS", account.wallet.address()},
        {"POLY_SIGNATURE", *signature},
        {"POLY_TIMESTAMP", timestamp},
        {"POLY_API_KEY", credentials->apiKey},
        {"POLY_PASSPHRASE", credentials->passphrase},
    };
    return http.send(request, cancel);
}

std::string PolymarketTrader::message(std::string_view body) {
    if (const auto reply = json::tryParse(body)) {
        if (auto error = json::lenientString(*reply, "error")) return *error;
        if (auto error = json::lenientString(*reply, "errorMsg")) return *error;
    }
    return Text::validUTF8(body.substr(0, 300));
}

bool PolymarketTrader::isTokenID(std::string_view text) {
    return !text.empty() && text.size() <= 78 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace ondrika
