/*
 * Talks JSON over HTTP to the relayer: it submits signed payloads, reads the state of a
 * transaction and fetches the nonce a wallet signs with. These requests all go through send, which
 * adds the credentials as headers and turns a status outside 200 to 299 into a RedeemError. A
 * reply that is not a JSON object is treated as an empty one, so each caller decides which missing
 * members are fatal. The credentials themselves are kept as one record in the secret store, and
 * the transport can be replaced through the constructor.
 */
#include "core/collect/relayer_client.h"

#include <algorithm>

#include "core/storage/secret_record.h"
#include "core/trading/abi.h"
#include "core/trading/eth_encoding.h"
#include "core/trading/redeem_error.h"
#include "core/util/encoding.h"
#include "core/util/json_table.h"
#include "core/util/text.h"

namespace ondrika {
namespace {

constexpr std::size_t kMessageBytes = 200;

// A member of another type counts as missing, while an empty string counts as present; callers
// that need text must check for that themselves.
std::optional<std::string> stringMember(JsonView object, std::string_view key) {
    const auto member = object.member(key);
    if (!member || !member->isString()) return std::nullopt;
    return std::string(member->string());
}

// A relayer that echoes the request would put the key into the message: it never gets that far.
std::string withoutSecret(std::string text, const std::string& secret) {
    // An empty search text matches at every position, so the loop below would insert "[key]"
    // without end.
    if (secret.empty()) return text;
    for (auto at = text.find(secret); at != std::string::npos; at = text.find(secret, at)) {
        text.replace(at, secret.size(), "[key]");
    }
    return text;
}

// Prefers the reply's own "error" text. Otherwise it quotes the first 200 bytes of the raw body,
// which helps when something other than JSON came back; the cut can split a multi-byte character,
// hence the pass through validUTF8.
std::string errorMessage(const JsonDocument& reply, const std::string& body) {
    if (auto error = stringMember(reply.root(), "error")) return *error;
    return Text::validUTF8(std::string_view(body).substr(0, kMessageBytes));
}

// Never fails: broken JSON, or a valid body such as `[1]`, becomes `{}`, and member lookups on it
// simply find nothing.
JsonDocument replyObject(const std::string& body) {
    if (auto parsed = json::tryParse(body); parsed && parsed->root().isObject()) return std::move(*parsed);
    return JsonDocument(Json::object());
}

}  // namespace

// Both values go into HTTP headers as they are, so a space or line break pasted along with them
// must not survive.
RelayerCredentials::RelayerCredentials(std::string_view key, std::string_view signer)
    : apiKey(Text::trim(key)), address(Text::trim(signer)) {}

namespace {

// Shared by writing and reading, so these names are the format of the stored record; renaming one
// affects credentials already saved.
const auto kRelayerCredentialsFields = json::fields(json::field("apiKey", &RelayerCredentials::apiKey),
                                                    json::field("address", &RelayerCredentials::address));

}  // namespace

Json toJson(const RelayerCredentials& credentials) { return json::write(credentials, kRelayerCredentialsFields); }
RelayerCredentials relayerCredentialsFromJson(JsonView json) {
    return json::read<RelayerCredentials>(json, kRelayerCredentialsFields);
}

namespace RelayerSecrets {

std::optional<RelayerCredentials> credentials(const SecretStore& secrets) {
    return SecretRecord::read(secrets, KeychainAccount::polymarketRelayer, relayerCredentialsFromJson);
}

// No credentials means the entry is set to nullopt, not that a record with empty fields is
// written.
void store(SecretStore& secrets, const std::optional<RelayerCredentials>& credentials) {
    if (!credentials) {
        secrets.set(KeychainAccount::polymarketRelayer, std::nullopt);
        return;
    }
    SecretRecord::store(secrets, KeychainAccount::polymarketRelayer, toJson(*credentials));
}

}  // namespace RelayerSecrets

RelayerClient::Transport RelayerClient::httpTransport(HTTPClient http) {
    return [http = std::move(http)](const HTTPRequest& request, const CancelToken& cancel) {
        HTTPRequest once = request;
        // A reused connection may already have been closed by the other end, which leaves it
        // unclear whether a POST arrived. Reads can be repeated without harm, so GET does not ask
        // for a new one.
        once.freshConnection = request.method != "GET";
        HTTPResponse response = http.send(once, cancel);
        return Reply{std::move(response.body), response.status};
    };
}

// An empty transport falls back to the real HTTP one.
RelayerClient::RelayerClient(RelayerCredentials credentials, Transport transport, Endpoints endpoints)
    : credentials(std::move(credentials)),
      transport_(transport ? std::move(transport) : httpTransport()),
      endpoints_(std::move(endpoints)) {}

JsonDocument RelayerClient::send(const std::string& method, const std::string& path, const std::optional<Json>& body,
                                 const CancelToken& cancel) const {
    HTTPRequest request;
    request.method = method;
    request.url = base() + path;
    request.idleTimeout = Seconds(20);
    request.headers = {
        {"Content-Type", "application/json"},
        {"RELAYER_API_KEY", credentials.apiKey},
        {"RELAYER_API_KEY_ADDRESS", credentials.address},
    };
    // nlohmann keeps object keys sorted at every level; dump() adds no white space.
    if (body) request.body = body->dump();
    const Reply reply = transport_(request, cancel);
    // Parsed before the status is checked, because an error reply's message is taken from the same
    // document.
    JsonDocument parsed = replyObject(reply.body);
    if (reply.status < 200 || reply.status > 299) {
        throw RedeemError::relayer(withoutSecret(
            "HTTP " + std::to_string(reply.status) + ": " + errorMessage(parsed, reply.body), credentials.apiKey));
    }
    return parsed;
}

// relay journals the Keccak-256 of `payload.dump()`, the same text send puts into the body; a
// change to how either one serializes would make the two differ. A reply without a usable id is an
// error, since there would be nothing to poll.
std::string RelayerClient::submit(const Json& payload, const CancelToken& cancel) const {
    const JsonDocument reply = send("POST", "/submit", payload, cancel);
    auto id = stringMember(reply.root(), "transactionID");
    if (!id) id = stringMember(reply.root(), "transactionId");
    if (!id || id->empty()) throw RedeemError::relayer("No transaction ID in the reply");
    return *id;
}

RelayerClient::Status RelayerClient::status(const std::string& transactionID, const CancelToken& cancel) const {
    // The id comes from an earlier reply and becomes part of the path, so its form is checked
    // before a request is built.
    if (!isTransactionID(transactionID)) {
        throw RedeemError::relayer("The relayer's transaction ID can't be asked about");
    }
    const JsonDocument reply =
        send("GET", "/v1/account/transactions/" + percentEncodePathSegment(transactionID), std::nullopt, cancel);
    JsonView transaction = reply.root();
    // The fields may sit at the top level or inside a "transaction" object; both shapes are read
    // the same way.
    if (const auto inner = transaction.member("transaction"); inner && inner->isObject()) transaction = *inner;
    Status status;
    // A missing state becomes an empty string instead of an error, and confirmed() and failed()
    // judge it from there.
    status.state = stringMember(transaction, "state").value_or("");
    status.hash = stringMember(transaction, "transaction_hash");
    if (!status.hash) status.hash = stringMember(transaction, "transactionHash");
    status.error = stringMember(transaction, "error_msg");
    if (!status.error) status.error = stringMember(transaction, "errorMsg");
    return status;
}

RelayerClient::WalletParams RelayerClient::params(const std::string& signer, const std::string& type,
                                                  const CancelToken& cancel) const {
    if (!ABI::isAddress(signer) || (type != "PROXY" && type != "SAFE" && type != "WALLET")) {
        throw RedeemError::relayer("The wallet nonce can't be asked for " + signer + " as " + type);
    }
    const JsonDocument reply = send("GET",
                                    "/v1/account/transactions/params?address=" + percentEncodeQueryValue(signer) +
                                        "&type=" + percentEncodeQueryValue(type),
                                    std::nullopt, cancel);
    const JsonView root = reply.root();
    std::optional<std::string> nonce = stringMember(root, "nonce");
    // The nonce is accepted as text or as an integer: `"7"` and `7` both give "7". A number
    // without an integer value leaves it unset and is refused below.
    if (const auto number = root.member("nonce"); !nonce && number && number->isNumber()) {
        if (const auto integer = number->integer()) nonce = std::to_string(*integer);
    }
    const auto address = stringMember(root, "address");
    // The nonce must read as a decimal that fits 256 bits, but it is handed on as text, so a large
    // one is not narrowed. The address is required for every type; relay compares it with the
    // signer for WALLET and puts it into the payload for PROXY.
    if (!address || !nonce || !UInt256Bytes::fromDecimal(*nonce)) {
        throw RedeemError::relayer("Unexpected reply for the wallet nonce");
    }
    return {*address, *nonce};
}

// Accepts 1 to 128 ASCII letters, digits, hyphens and underscores: "a-1_b" passes, "a/b" does not,
// so an id cannot add a path segment or a query.
bool RelayerClient::isTransactionID(std::string_view text) {
    return !text.empty() && text.size() <= 128 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '_';
           });
}

}  // namespace ondrika
