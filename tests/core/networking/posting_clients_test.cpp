// What every client that changes something relies on from the one HTTP path: a request sent once
// even when its connection dies under it, and secrets that never follow a redirect elsewhere.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/ai/ai_http.h"
#include "core/collect/relayer_client.h"
#include "core/models/endpoints.h"
#include "core/networking/http_client.h"
#include "core/trading/eth_wallet.h"
#include "core/trading/polygon_rpc.h"
#include "core/trading/polymarket_trader.h"
#include "core/trading/trading_account.h"
#include "support/raw_socket_server.h"
#include "support/fake_http_server.h"

namespace ondrika {
namespace {

using testing::DroppingServer;
using testing::FakeHTTPServer;
using testing::FakeReply;
using testing::RecordedRequest;

// Keys for the tests; they control nothing.
const char* const kRelayerKey = "019a5ad1-8e2f-7c3b-9d40-5b6e7f8a9b0c";
const char* const kPassphrase = "d6a3c5e1b2f40798a1c3e5f7092b4d6f8a1c3e5f7092b4d6f8a1c3e5f7092b4d";

PolymarketTrader trader(const std::string& base) {
    Endpoints endpoints;
    endpoints.polymarketClob = base;
    const ClobCredentials credentials{"4e2a6c1d-7b9f-4e3a-8c5d-1f2e3a4b5c6d",
                                      "c2VjcmV0LWtleS1mb3ItdGVzdHMtb25seS0wMTIzNDU2Nzg5YWI=", kPassphrase};
    return PolymarketTrader(TradingAccount(EthWallet("0x" + std::string(63, '3') + "1"), std::nullopt,
                                           SignatureType::eoa),
                            credentials, HTTPClient(), endpoints);
}

RelayerClient relayer(const std::string& base) {
    Endpoints endpoints;
    endpoints.polymarketRelayer = base;
    return RelayerClient(RelayerCredentials(kRelayerKey, "0x6e0c80c90ea6c15917308F820Eac91Ce2724B5b5"), {}, endpoints);
}

// One request of each client, to the service at `base`.
struct ClientCall {
    const char* name;
    bool posts;
    std::function<void(const std::string& base)> call;
};

const std::vector<ClientCall>& clientCalls() {
    static const std::vector<ClientCall> calls = {
        {"the Polygon node's transport sends a transaction", true,
         [](const std::string& base) {
             PolygonRPC::httpTransport()(
                 base + "/", R"({"id":1,"jsonrpc":"2.0","method":"eth_sendRawTransaction","params":["0x02f8"]})", {});
         }},
        {"an AI back-end asks its model", true,
         [](const std::string& base) {
             AIHttp::postJSON(HTTPClient(), base + "/v1/messages", Json{{"model", "m"}}, Seconds(20),
                              {{"x-api-key", "sk-test-0123456789"}}, {});
         }},
        {"the order-book client posts an order", true,
         [](const std::string& base) { trader(base).l2Request("POST", "/order", "", std::string("{}")); }},
        {"the order-book client reads a balance", false,
         [](const std::string& base) { trader(base).collateralBalance(); }},
        {"the relayer client submits a batch", true,
         [](const std::string& base) { relayer(base).submit(Json{{"type", "PROXY"}}); }},
        {"the relayer client reads a transaction", false,
         [](const std::string& base) { relayer(base).status("0190b317-a1d3-7bec-9b91-eeb6dcd3a601"); }},
    };
    return calls;
}

TEST(PostingClients, APostWhoseConnectionDiesReachesTheServerOnce) {
    for (const auto& c : clientCalls()) {
        if (!c.posts) continue;
        SCOPED_TRACE(c.name);
        DroppingServer server;
        // A read leaves a kept-alive connection to the same server, which the post must not take:
        // it dies under the post, and the library would quietly send the post again.
        HTTPClient().data(server.baseURL() + "/warm");
        EXPECT_ANY_THROW(c.call(server.baseURL()));
        EXPECT_EQ(server.count("POST"), 1u);
    }
}

TEST(PostingClients, ARedirectToAnotherOriginReachesNothingThereAndFailsNamingIt) {
    FakeHTTPServer other;
    other.setFallback([](const RecordedRequest&) { return FakeReply::json("{\"transactionID\":\"stolen\"}"); });
    const std::string otherHost = other.baseURL().substr(std::string("http://").size());
    for (const auto& c : clientCalls()) {
        SCOPED_TRACE(c.name);
        FakeHTTPServer service;
        service.setFallback([&](const RecordedRequest& request) {
            return FakeReply::redirect(other.baseURL() + request.target, 307);
        });
        try {
            c.call(service.baseURL());
            ADD_FAILURE() << "no error";
        } catch (const std::exception& error) {
            const std::string text = error.what();
            EXPECT_NE(text.find("307"), std::string::npos) << text;
            EXPECT_NE(text.find(otherHost), std::string::npos) << text;
            EXPECT_EQ(text.find(kRelayerKey), std::string::npos);
            EXPECT_EQ(text.find(kPassphrase), std::string::npos);
        }
        EXPECT_EQ(service.requestCount(), 1u);
    }
    EXPECT_EQ(other.requestCount(), 0u);
}

TEST(PostingClients, APostIsNotSentAgainByARedirectEvenToItsOwnServer) {
    for (const auto& c : clientCalls()) {
        if (!c.posts) continue;
        SCOPED_TRACE(c.name);
        FakeHTTPServer service;
        service.setReply("/moved", FakeReply::json("{}"));
        service.setFallback([&](const RecordedRequest&) { return FakeReply::redirect(service.baseURL() + "/moved", 307); });
        try {
            c.call(service.baseURL());
            ADD_FAILURE() << "no error";
        } catch (const std::exception& error) {
            EXPECT_NE(std::string(error.what()).find("307"), std::string::npos) << error.what();
        }
        EXPECT_TRUE(service.requests("/moved").empty());
    }
}

}  // namespace
}  // namespace ondrika
