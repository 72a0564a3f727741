#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/models/endpoints.h"
#include "core/networking/http_client.h"
#include "core/storage/keychain.h"
#include "core/util/cancel.h"
#include "core/util/json.h"

namespace ondrika {

// The relayer API key the user created with the venue, and the signer address it was issued for.
struct RelayerCredentials {
    std::string apiKey;
    std::string address;

    RelayerCredentials() = default;
    // Trims white space and line breaks from both ends of both texts.
    RelayerCredentials(std::string_view apiKey, std::string_view address);
    friend bool operator==(const RelayerCredentials&, const RelayerCredentials&) = default;
};

// {"apiKey", "address"}, both required strings, read as stored: the keyring item's text.
Json toJson(const RelayerCredentials& credentials);
RelayerCredentials relayerCredentialsFromJson(JsonView json);  // throws DecodeError naming the key

// The keyring item "polymarket-relayer".
namespace RelayerSecrets {
// The stored credentials; nothing when none are stored or their text does not decode.
std::optional<RelayerCredentials> credentials(const SecretStore& secrets);
// Stores them, or removes the item for nothing; throws KeychainError when the keyring refuses.
void store(SecretStore& secrets, const std::optional<RelayerCredentials>& credentials);
}  // namespace RelayerSecrets

// The client of the venue's transaction relayer, which submits the signed batches of proxy, Safe
// and deposit-wallet accounts and pays their gas. A plain value; nothing is retried. Every
// request carries the API key headers; a status outside 200...299 throws RedeemError::relayer
// "HTTP <status>: <message>"; transport failures pass unchanged. The key never enters an error.
class RelayerClient {
public:
    struct Reply {
        std::string body;
        int status = 0;
    };
    // Performs one request.
    using Transport = std::function<Reply(const HTTPRequest& request, const CancelToken& cancel)>;
    // HTTPClient::send; a request other than GET goes on a connection of its own.
    static Transport httpTransport(HTTPClient http = {});

    // A submitted transaction as the relayer reports it.
    struct Status {
        std::string state;                 // the relayer's state word; empty when the reply has none
        std::optional<std::string> hash;   // the chain transaction, once known
        std::optional<std::string> error;  // the relayer's error message
        bool confirmed() const { return state == "STATE_CONFIRMED"; }
        bool failed() const { return state == "STATE_FAILED" || state == "STATE_INVALID"; }
        friend bool operator==(const Status&, const Status&) = default;
    };

    // What the next payload of a wallet must carry.
    struct WalletParams {
        std::string address;  // the relay address (PROXY), or the signer the relayer answered for
        std::string nonce;    // decimal text, as the relayer wrote it
        friend bool operator==(const WalletParams&, const WalletParams&) = default;
    };

    RelayerCredentials credentials;

    // Without a transport, httpTransport() is used.
    explicit RelayerClient(RelayerCredentials credentials, Transport transport = {}, Endpoints endpoints = {});

    // The relayer's base address, without a path.
    const std::string& base() const { return endpoints_.polymarketRelayer; }

    // One request: Content-Type application/json and the two key headers, a 20-second timeout,
    // the body (when given) as compact JSON with sorted keys. The reply body read as a JSON
    // object; anything else reads as an empty object.
    JsonDocument send(const std::string& method, const std::string& path, const std::optional<Json>& body,
                      const CancelToken& cancel = {}) const;
    // POST /submit: the relayer's transaction id ("transactionID", else "transactionId");
    // RedeemError::relayer "No transaction ID in the reply" when there is none.
    std::string submit(const Json& payload, const CancelToken& cancel = {}) const;
    // GET /v1/account/transactions/<id>. An id other than 1 to 128 letters, digits, "-" and "_"
    // is refused before anything is sent.
    Status status(const std::string& transactionID, const CancelToken& cancel = {}) const;
    // GET /v1/account/transactions/params?address=<signer>&type=<PROXY|SAFE|WALLET>. A signer that
    // is no address, or another type, is refused before anything is sent; a reply without an
    // address or a decimal nonce throws "Unexpected reply for the wallet nonce".
    WalletParams params(const std::string& signer, const std::string& type, const CancelToken& cancel = {}) const;

    // 1 to 128 letters, digits, "-" and "_": what a transaction id may be to go into a path.
    static bool isTransactionID(std::string_view text);

private:
    Transport transport_;
    Endpoints endpoints_;
};

}  // namespace ondrika
