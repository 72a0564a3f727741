#include "support/fake_clob.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>

#include "core/trading/eth_encoding.h"
#include "core/trading/eth_wallet.h"
#include "core/trading/keccak.h"
#include "core/trading/polymarket_wallets.h"
#include "core/util/encoding.h"
#include "core/util/text.h"
#include "support/fixtures.h"

namespace ondrika::testing {
namespace {

void append(Bytes& to, const Bytes& bytes) { to.insert(to.end(), bytes.begin(), bytes.end()); }

Bytes keccakText(const std::string& text) { return Keccak::hash(std::string_view(text)); }

Bytes addressWord(const std::string& address) {
    Bytes word(12, 0);
    append(word, Hex::decode(address).value_or(Bytes(20, 0)));
    return word;
}

Bytes decimalWord(const std::string& decimal) { return UInt256Bytes::fromDecimal(decimal).value_or(Bytes(32, 0)); }

Bytes typedDigest(const Bytes& domainSeparator, const Bytes& structHash) {
    Bytes preimage;
    preimage.reserve(66);
    preimage.push_back(0x19);
    preimage.push_back(0x01);
    append(preimage, domainSeparator);
    append(preimage, structHash);
    return Keccak::hash(preimage);
}

const char* const orderType =
    "Order(uint256 salt,address maker,address signer,uint256 tokenId,uint256 makerAmount,uint256 takerAmount,"
    "uint8 side,uint8 signatureType,uint256 timestamp,bytes32 metadata,bytes32 builder)";

Bytes exchangeDomain(const std::string& exchange, const std::string& version) {
    Bytes encoded = keccakText("EIP712Domain(string name,string version,uint256 chainId,address verifyingContract)");
    append(encoded, keccakText("Polymarket CTF Exchange"));
    append(encoded, keccakText(version));
    append(encoded, UInt256Bytes::from(137));
    append(encoded, addressWord(exchange));
    return Keccak::hash(encoded);
}

Bytes orderHash(const Json& order) {
    Bytes encoded = keccakText(orderType);
    append(encoded, UInt256Bytes::from(order["salt"].get<std::uint64_t>()));
    append(encoded, addressWord(order["maker"]));
    append(encoded, addressWord(order["signer"]));
    append(encoded, decimalWord(order["tokenId"]));
    append(encoded, decimalWord(order["makerAmount"]));
    append(encoded, decimalWord(order["takerAmount"]));
    append(encoded, UInt256Bytes::from(order["side"] == "BUY" ? 0 : 1));
    append(encoded, UInt256Bytes::from(order["signatureType"].get<std::uint64_t>()));
    append(encoded, decimalWord(order["timestamp"]));
    append(encoded, Bytes(64, 0));  // metadata and builder
    return Keccak::hash(encoded);
}

std::string header(const RecordedRequest& request, const std::string& name) {
    const auto it = request.headers.find(name);
    return it == request.headers.end() ? std::string() : it->second;
}

FakeReply fixtureReply(const std::string& name, int status = 200) {
    return FakeReply::json(fixtureText("clob/" + name), status);
}

}  // namespace

std::optional<std::string> ClobChecks::l1Signer(const RecordedRequest& request) {
    Bytes domain = keccakText("EIP712Domain(string name,string version,uint256 chainId)");
    append(domain, keccakText("ClobAuthDomain"));
    append(domain, keccakText("1"));
    append(domain, UInt256Bytes::from(137));
    Bytes message = keccakText("ClobAuth(address address,string timestamp,uint256 nonce,string message)");
    append(message, addressWord(header(request, "poly_address")));
    append(message, keccakText(header(request, "poly_timestamp")));
    append(message, decimalWord(header(request, "poly_nonce")));
    append(message, keccakText("This message attests that I control the given wallet"));
    const auto signature = Hex::decode(header(request, "poly_signature"));
    if (!signature) return std::nullopt;
    return EthWallet::recoverAddress(typedDigest(Keccak::hash(domain), Keccak::hash(message)), *signature);
}

bool ClobChecks::l2SignatureValid(const RecordedRequest& request, const std::string& secret) {
    std::string standard = secret;
    std::replace(standard.begin(), standard.end(), '-', '+');
    std::replace(standard.begin(), standard.end(), '_', '/');
    const auto key = base64Decode(standard);
    if (!key) return false;
    const std::string text = header(request, "poly_timestamp") + request.method + request.path + request.body;
    unsigned char code[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key->data(), static_cast<int>(key->size()), reinterpret_cast<const unsigned char*>(text.data()),
         text.size(), code, &length);
    std::string expected = base64Encode(Bytes(code, code + length));
    std::replace(expected.begin(), expected.end(), '+', '-');
    std::replace(expected.begin(), expected.end(), '/', '_');
    return header(request, "poly_signature") == expected;
}

std::optional<std::string> ClobChecks::orderSigner(const Json& order, const std::string& exchange,
                                                   const std::string& version) {
    const auto signature = Hex::decode(order["signature"].get<std::string>());
    if (!signature) return std::nullopt;
    const Bytes domain = exchangeDomain(exchange, version);
    const Bytes contents = orderHash(order);
    if (order["signatureType"] != 3) return EthWallet::recoverAddress(typedDigest(domain, contents), *signature);

    // A deposit wallet: signature, domain separator, contents hash, contents type, its length.
    const std::string type = orderType;
    if (signature->size() != 65 + 32 + 32 + type.size() + 2) return std::nullopt;
    if (Bytes(signature->begin() + 65, signature->begin() + 97) != domain) return std::nullopt;
    if (Bytes(signature->begin() + 97, signature->begin() + 129) != contents) return std::nullopt;
    if (std::string(signature->begin() + 129, signature->end() - 2) != type) return std::nullopt;
    Bytes nested = keccakText("TypedDataSign(Order contents,string name,string version,uint256 chainId,"
                              "address verifyingContract,bytes32 salt)" + type);
    append(nested, contents);
    append(nested, keccakText("DepositWallet"));
    append(nested, keccakText("1"));
    append(nested, UInt256Bytes::from(137));
    append(nested, addressWord(order["signer"]));
    append(nested, Bytes(32, 0));
    return EthWallet::recoverAddress(typedDigest(domain, Keccak::hash(nested)),
                                     Bytes(signature->begin(), signature->begin() + 65));
}

std::pair<std::string, std::string> ClobChecks::exchangeFor(const std::string& tokenID, const Json& book) {
    const auto word = UInt256Bytes::fromDecimal(tokenID);
    const bool v2Bits = word && std::all_of(word->begin() + 19, word->begin() + 27, [](auto b) { return b == 0; });
    if (book.value("version", "") == "v2" || v2Bits) return {"0xe3333700cA9d93003F00f0F71f8515005F6c00Aa", "3"};
    if (book.value("neg_risk", false) == true) return {"0xe2222d279d744050d28e00520010520000310F59", "2"};
    return {"0xE111180000d2663C0091e4f400237545B87B996B", "2"};
}

FakeClob::FakeClob()
    : issued_(clobCredentialsFromJson(fixtureDocument("clob/api_key.json"))),
      balanceReply_(fixtureReply("balance_allowance.json")),
      orderReply_(fixtureReply("order_matched.json")) {
    server_.setHandler("/auth/derive-api-key", [this](const RecordedRequest& r) { return deriveOrCreate(r, false); });
    server_.setHandler("/auth/api-key", [this](const RecordedRequest& r) { return deriveOrCreate(r, true); });
    server_.setHandler("/balance-allowance", [this](const RecordedRequest& r) {
        FakeReply reply;
        {
            std::lock_guard lock(mutex_);
            reply = balanceReply_;
        }
        return authenticated(r, reply);
    });
    server_.setHandler("/balance-allowance/update",
                       [this](const RecordedRequest& r) { return authenticated(r, FakeReply::json("")); });
    server_.setHandler("/order", [this](const RecordedRequest& r) { return order(r); });
    server_.setHandler("/book", [this](const RecordedRequest& r) { return book(r); });
}

Endpoints FakeClob::endpoints() const {
    Endpoints endpoints;
    endpoints.polymarketClob = server_.baseURL();
    return endpoints;
}

void FakeClob::setCredentialsExist(bool exist) {
    std::lock_guard lock(mutex_);
    credentialsExist_ = exist;
}

void FakeClob::setBook(const std::string& tokenID, const Json& book) {
    std::lock_guard lock(mutex_);
    books_[tokenID] = book;
}

void FakeClob::setBalanceReply(FakeReply reply) {
    std::lock_guard lock(mutex_);
    balanceReply_ = std::move(reply);
}

void FakeClob::setOrderReply(FakeReply reply) {
    std::lock_guard lock(mutex_);
    orderReply_ = std::move(reply);
}

std::vector<std::string> FakeClob::refusals() const {
    std::lock_guard lock(mutex_);
    return refusals_;
}

FakeReply FakeClob::refuse(std::string reason, int status, const std::string& body) {
    std::lock_guard lock(mutex_);
    refusals_.push_back(std::move(reason));
    return FakeReply::json(body, status);
}

FakeReply FakeClob::deriveOrCreate(const RecordedRequest& request, bool create) {
    const auto signer = ClobChecks::l1Signer(request);
    if (!signer || *signer != header(request, "poly_address") || header(request, "poly_nonce") != "0" ||
        header(request, "poly_timestamp").empty()) {
        return refuse("L1 signature", 401, fixtureText("clob/unauthorized.json"));
    }
    std::lock_guard lock(mutex_);
    if (create) credentialsExist_ = true;
    if (!credentialsExist_) return FakeReply::json(R"({"error":"Could not derive api key!"})", 400);
    return FakeReply::json(toJson(issued_).dump());
}

FakeReply FakeClob::authenticated(const RecordedRequest& request, const FakeReply& reply) {
    if (header(request, "poly_api_key") != issued_.apiKey || header(request, "poly_passphrase") != issued_.passphrase ||
        header(request, "poly_address").empty()) {
        return refuse("API key", 401, fixtureText("clob/unauthorized.json"));
    }
    if (!ClobChecks::l2SignatureValid(request, issued_.secret)) {
        return refuse("L2 signature", 401, fixtureText("clob/unauthorized.json"));
    }
    return reply;
}

FakeReply FakeClob::order(const RecordedRequest& request) {
    FakeReply reply;
    {
        std::lock_guard lock(mutex_);
        reply = orderReply_;
    }
    reply = authenticated(request, reply);
    if (reply.status == 401) return reply;
    const Json body = json::tryParse(request.body).value_or(JsonDocument()).root().toJson();
    if (!body.is_object() || !body.contains("order")) return refuse("order body", 400, R"({"error":"invalid order"})");
    const Json& order = body["order"];
    Json bookJson;
    {
        std::lock_guard lock(mutex_);
        const auto found = books_.find(order.value("tokenId", ""));
        bookJson = found != books_.end() ? found->second : fixtureJson("clob/book.json");
    }
    const auto [exchange, version] = ClobChecks::exchangeFor(order.value("tokenId", ""), bookJson);
    // A plain signer must have signed itself; a deposit wallet's signature check accepts its owner's key.
    const auto recovered = ClobChecks::orderSigner(order, exchange, version);
    const std::string signer = order.value("signer", "");
    const bool valid = recovered && (order.value("signatureType", 0) == 3
                                         ? PolymarketWallets::classify(*recovered, signer) == SignatureType::depositWallet
                                         : Text::lowercase(*recovered) == Text::lowercase(signer));
    if (!valid) return refuse("order signature", 400, R"({"error":"invalid signature"})");
    return reply;
}

FakeReply FakeClob::book(const RecordedRequest& request) {
    const std::string tokenID = request.queryValue("token_id").value_or("");
    std::lock_guard lock(mutex_);
    const auto found = books_.find(tokenID);
    if (found == books_.end()) return fixtureReply("book.json");
    return FakeReply::json(found->second.dump());
}

}  // namespace ondrika::testing
