#include "core/collect/relayer_client.h"

#include <gtest/gtest.h>

#include "core/networking/http_client.h"
#include "support/decode_failure.h"
#include "support/fake_relayer.h"
#include "support/fakes.h"
#include "support/raw_socket_server.h"
#include "helpers.h"

namespace ondrika {
namespace {

using testing::errorOf;
using testing::FakeRelayer;
using testing::FakeReply;
using testing::InMemoryKeychain;
using testing::RawSocketServer;
using testing::RecordedRequest;

const std::string signer = "0x6e0c80c90ea6c15917308F820Eac91Ce2724B5b5";
const RelayerCredentials credentials("019a5ad1-8e2f-7c3b-9d40-5b6e7f8a9b0c", signer);

class RelayerClientTest : public ::testing::Test {
protected:
    RelayerClientTest() : relayer(credentials) {}

    std::optional<RedeemError> failure(const std::function<void(const RelayerClient&)>& call) const {
        return errorOf<RedeemError>([&] { call(relayer.client()); });
    }
    // Every recorded request carries the key headers, GET included.
    void expectKeyHeaders(const RecordedRequest& request) const {
        EXPECT_EQ(request.headers.at("content-type"), "application/json");
        EXPECT_TRUE(request.headers.at("relayer_api_key") == credentials.apiKey) << "the key header (not printed)";
        EXPECT_EQ(request.headers.at("relayer_api_key_address"), signer);
    }

    FakeRelayer relayer;
};

TEST_F(RelayerClientTest, SubmitsThePayloadAsCompactSortedJSON) {
    const Json payload = {{"type", "SAFE"}, {"signatureParams", {{"operation", "0"}, {"baseGas", "0"}}}, {"from", signer}};
    EXPECT_EQ(relayer.client().submit(payload), FakeRelayer::transactionID(1));
    const auto seen = relayer.server().requests("/submit");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    expectKeyHeaders(seen[0]);
    EXPECT_EQ(seen[0].body, R"({"from":")" + signer + R"(","signatureParams":{"baseGas":"0","operation":"0"},"type":"SAFE"})");
}

TEST_F(RelayerClientTest, TakesTheTransactionIDFromEitherSpelling) {
    struct Case {
        const char* name;
        FakeReply reply;
        std::optional<std::string> id;
    };
    const Case cases[] = {
        {"transactionID", FakeReply::json(R"({"transactionID": "a-1", "state": "STATE_NEW"})"), "a-1"},
        {"transactionId", FakeReply::json(R"({"transactionId": "b-2"})"), "b-2"},
        {"transactionID that is no text", FakeReply::json(R"({"transactionID": 5, "transactionId": "c-3"})"), "c-3"},
        {"an empty transactionID wins", FakeReply::json(R"({"transactionID": "", "transactionId": "d-4"})"), std::nullopt},
        {"no id", FakeReply::json(R"({"state": "STATE_NEW"})"), std::nullopt},
        {"an array", FakeReply::json(R"([{"transactionID": "e-5"}])"), std::nullopt},
        {"no JSON", FakeReply::text("accepted"), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        relayer.server().enqueue("/submit", c.reply);
        if (c.id) {
            EXPECT_EQ(relayer.client().submit(Json::object()), *c.id);
        } else {
            EXPECT_EQ(failure([](const RelayerClient& r) { r.submit(Json::object()); }),
                      RedeemError::relayer("No transaction ID in the reply"));
        }
    }
}

TEST_F(RelayerClientTest, TurnsABadStatusIntoTheRelayersMessage) {
    const std::string html = "<html>" + std::string(294, 'x');
    struct Case {
        const char* name;
        FakeReply reply;
        std::string text;
    };
    const Case cases[] = {
        {"an error member", FakeReply::json(R"({"error": "transaction not found"})", 404), "HTTP 404: transaction not found"},
        {"a long page", FakeReply::html(html, 500), "HTTP 500: " + html.substr(0, 200)},
        {"an error that is no text", FakeReply::json(R"({"error": {"code": 1}})", 400), R"(HTTP 400: {"error": {"code": 1}})"},
        {"an empty body", FakeReply::text("", 502), "HTTP 502: "},
        {"a cut multi-byte character", FakeReply::text(std::string(199, 'a') + "é", 503),
         "HTTP 503: " + std::string(199, 'a') + "\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        relayer.server().enqueue("/submit", c.reply);
        EXPECT_EQ(failure([](const RelayerClient& r) { r.submit(Json::object()); }), RedeemError::relayer(c.text));
    }
}

TEST_F(RelayerClientTest, ReadsTheStateHashAndErrorOfATransaction) {
    relayer.client().submit(Json::object());
    const std::string path = "/v1/account/transactions/" + FakeRelayer::transactionID(1);
    struct Case {
        const char* name;
        std::string body;
        RelayerClient::Status expected;
        bool confirmed, failed;
    };
    const Case cases[] = {
        {"confirmed inside a transaction object",
         R"({"transaction": {"state": "STATE_CONFIRMED", "transactionHash": "0xabc"}})",
         {"STATE_CONFIRMED", "0xabc", std::nullopt}, true, false},
        {"the snake-case hash wins", R"({"state": "STATE_MINED", "transaction_hash": "0x1", "transactionHash": "0x2"})",
         {"STATE_MINED", "0x1", std::nullopt}, false, false},
        {"failed with a message", R"({"state": "STATE_FAILED", "error_msg": "reverted", "errorMsg": "other"})",
         {"STATE_FAILED", std::nullopt, "reverted"}, false, true},
        {"invalid, camel-case message", R"({"state": "STATE_INVALID", "errorMsg": "bad signature"})",
         {"STATE_INVALID", std::nullopt, "bad signature"}, false, true},
        {"a transaction member that is no object", R"({"transaction": "x", "state": "STATE_NEW"})",
         {"STATE_NEW", std::nullopt, std::nullopt}, false, false},
        {"an array, as the listing answers", R"([{"state": "STATE_CONFIRMED"}])", {"", std::nullopt, std::nullopt},
         false, false},
        {"members of other types", R"({"state": 3, "transactionHash": 1, "errorMsg": false})",
         {"", std::nullopt, std::nullopt}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        relayer.server().enqueue(path, FakeReply::json(c.body));
        const auto status = relayer.client().status(FakeRelayer::transactionID(1));
        EXPECT_EQ(status, c.expected);
        EXPECT_EQ(status.confirmed(), c.confirmed);
        EXPECT_EQ(status.failed(), c.failed);
    }
    for (const auto& request : relayer.server().requests(path)) {
        EXPECT_EQ(request.method, "GET");
        EXPECT_TRUE(request.body.empty());
        expectKeyHeaders(request);
    }
}

TEST_F(RelayerClientTest, RefusesATransactionIDThatDoesNotFitAPathBeforeSending) {
    for (const std::string& id : std::vector<std::string>{"", "../../submit", "a/b", "id?x=1", "id#frag", "id with space", "é",
                                 std::string(129, 'a'), "%2e%2e"}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(failure([&](const RelayerClient& r) { r.status(id); }));
    }
    EXPECT_EQ(relayer.server().requestCount(), 0u);
    EXPECT_TRUE(RelayerClient::isTransactionID(std::string(128, 'a')));
    EXPECT_TRUE(RelayerClient::isTransactionID("0190b317-a1d3-7bec-9b91-eeb6dcd3a620"));
}

TEST_F(RelayerClientTest, AsksForTheWalletNonce) {
    relayer.setNonce(7);
    const auto params = relayer.client().params(signer, "WALLET");
    EXPECT_EQ(params, (RelayerClient::WalletParams{signer, "7"}));
    const auto seen = relayer.server().requests("/v1/account/transactions/params");
    ASSERT_EQ(seen.size(), 1u);
    const std::vector<std::pair<std::string, std::string>> query = {{"address", signer}, {"type", "WALLET"}};
    EXPECT_EQ(seen[0].query, query);
    expectKeyHeaders(seen[0]);

    struct Case {
        const char* name;
        std::string body;
        std::optional<RelayerClient::WalletParams> expected;
    };
    const Case cases[] = {
        {"a nonce text kept as written", R"({"address": "0xRelay", "nonce": "0042"})", {{"0xRelay", "0042"}}},
        {"an empty nonce text reads as zero", R"({"address": "0xRelay", "nonce": ""})", {{"0xRelay", ""}}},
        {"a negative nonce", R"({"address": "0xRelay", "nonce": "-1"})", std::nullopt},
        {"a negative number", R"({"address": "0xRelay", "nonce": -1})", std::nullopt},
        {"a nonce that is no number", R"({"address": "0xRelay", "nonce": "seven"})", std::nullopt},
        {"a fractional number", R"({"address": "0xRelay", "nonce": 7.5})", std::nullopt},
        {"a nonce past 256 bits", R"({"address": "0xRelay", "nonce": ")" + std::string(80, '9') + R"("})", std::nullopt},
        {"no address", R"({"nonce": "1"})", std::nullopt},
        {"an address that is no text", R"({"address": 1, "nonce": "1"})", std::nullopt},
        {"no object", R"("1")", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        relayer.server().enqueue("/v1/account/transactions/params", FakeReply::json(c.body));
        if (c.expected) {
            EXPECT_EQ(relayer.client().params(signer, "PROXY"), *c.expected);
        } else {
            EXPECT_EQ(failure([](const RelayerClient& r) { r.params(signer, "PROXY"); }),
                      RedeemError::relayer("Unexpected reply for the wallet nonce"));
        }
    }

    relayer.server().resetRecords();
    EXPECT_TRUE(failure([](const RelayerClient& r) { r.params("0x12&type=SAFE", "PROXY"); }));
    EXPECT_TRUE(failure([](const RelayerClient& r) { r.params(signer, "SAFE&x=1"); }));
    EXPECT_EQ(relayer.server().requestCount(), 0u);
}

TEST_F(RelayerClientTest, TheKeyNeverReachesAnErrorText) {
    // A relayer that echoes what it was sent.
    relayer.server().enqueue("/submit", FakeReply::json(R"({"error": "bad key )" + credentials.apiKey + R"("})", 401));
    const auto echoed = failure([](const RelayerClient& r) { r.submit(Json::object()); });
    ASSERT_TRUE(echoed);
    EXPECT_EQ(std::string(echoed->what()).find(credentials.apiKey), std::string::npos);
    EXPECT_EQ(std::string(echoed->what()), "Polymarket's relayer: HTTP 401: bad key [key]");

    const auto wrongKey = errorOf<RedeemError>(
        [&] { relayer.client(RelayerCredentials("wrong-key-123", signer)).submit(Json::object()); });
    ASSERT_TRUE(wrongKey);
    EXPECT_EQ(wrongKey->text(), "HTTP 401: invalid relayer api key");
}

TEST_F(RelayerClientTest, PassesTransportFailuresOnUnchanged) {
    RawSocketServer dropped(RawSocketServer::notHTTP());
    Endpoints endpoints;
    endpoints.polymarketRelayer = dropped.baseURL();
    const RelayerClient client(credentials, RelayerClient::httpTransport(), endpoints);
    const auto error = errorOf<TransportError>([&] { client.submit(Json::object()); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, TransportError::Kind::badServerResponse);
    EXPECT_EQ(dropped.connectionCount(), 1u) << "never sent twice";

    const RelayerClient failing(credentials, [](const HTTPRequest&, const CancelToken&) -> RelayerClient::Reply {
        throw TransportError(TransportError::Kind::timedOut, "The request timed out");
    });
    EXPECT_TRUE(errorOf<TransportError>([&] { failing.params(signer, "SAFE"); }));
    EXPECT_EQ(failing.base(), "https://relayer-v2.polymarket.com");
}

TEST_F(RelayerClientTest, NoReplyBytesEscapeAsAnythingButItsErrors) {
    const std::string body = R"({"transaction": {"state": "STATE_CONFIRMED", "transactionHash": "0xabc"}, "nonce": "1", "address": "0x1"})";
    relayer.client().submit(Json::object());
    for (std::size_t cut = 0; cut <= body.size(); cut += 3) {
        for (const int status : {200, 500}) {
            const FakeReply reply = FakeReply::json(body.substr(0, cut), status);
            relayer.server().enqueue("/v1/account/transactions/" + FakeRelayer::transactionID(1), reply);
            relayer.server().enqueue("/v1/account/transactions/params", reply);
            relayer.server().enqueue("/submit", reply);
            try {
                relayer.client().status(FakeRelayer::transactionID(1));
                relayer.client().params(signer, "SAFE");
            } catch (const RedeemError&) {
            }
            try {
                relayer.client().submit(Json::object());
            } catch (const RedeemError&) {
            }
        }
    }
}

TEST(RelayerCredentials, AreTrimmedWhenMadeAndKeptAsJSONInTheKeyring) {
    const RelayerCredentials typed("  key-12345678\n", "\t0xAbC\r\n");
    EXPECT_EQ(typed.apiKey, "key-12345678");
    EXPECT_EQ(typed.address, "0xAbC");
    EXPECT_EQ(toJson(typed), (Json{{"apiKey", "key-12345678"}, {"address", "0xAbC"}}));

    const auto stored = relayerCredentialsFromJson(json::parse(R"({"apiKey": " k ", "address": "a", "extra": 1})"));
    EXPECT_EQ(stored.apiKey, " k ") << "read as stored";
    EXPECT_TRUE(testing::decodeFailure([] { relayerCredentialsFromJson(json::parse(R"({"apiKey": "k"})")); }));
    EXPECT_TRUE(testing::decodeFailure([] { relayerCredentialsFromJson(json::parse(R"({"apiKey": 1, "address": "a"})")); }));

    InMemoryKeychain keychain;
    EXPECT_EQ(RelayerSecrets::credentials(keychain), std::nullopt);
    RelayerSecrets::store(keychain, typed);
    EXPECT_EQ(keychain.get(KeychainAccount::polymarketRelayer), R"({"address":"0xAbC","apiKey":"key-12345678"})");
    EXPECT_EQ(RelayerSecrets::credentials(keychain), typed);
    keychain.set(KeychainAccount::polymarketRelayer, "not json");
    EXPECT_EQ(RelayerSecrets::credentials(keychain), std::nullopt);
    RelayerSecrets::store(keychain, std::nullopt);
    EXPECT_EQ(keychain.get(KeychainAccount::polymarketRelayer), std::nullopt);
    keychain.failWrites = true;
    EXPECT_THROW(RelayerSecrets::store(keychain, typed), KeychainError);
}

}  // namespace
}  // namespace ondrika
