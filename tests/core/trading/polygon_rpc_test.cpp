#include "core/trading/polygon_rpc.h"

#include <gtest/gtest.h>

#include "core/trading/quantity.h"
#include "core/trading/redeem_error.h"
#include "core/trading/trading_error.h"
#include "support/decode_failure.h"
#include "support/fake_polygon_node.h"
#include "support/raw_socket_server.h"
#include "helpers.h"

namespace ondrika {
namespace {

using testing::errorOf;
using testing::FakePolygonNode;
using testing::FakeReply;

constexpr std::uint64_t gwei = 1'000'000'000;

std::optional<RedeemError> rpcFailure(const std::function<void()>& call) { return errorOf<RedeemError>(call); }

TEST(PolygonRPC, AcceptsHTTPSAddressesWithAHostAndPlainHTTPOnlyToThisComputer) {
    const PolygonRPC trimmed("  https://polygon-rpc.com\t");
    EXPECT_EQ(trimmed.url(), "https://polygon-rpc.com");
    EXPECT_EQ(trimmed.host(), "polygon-rpc.com");
    EXPECT_EQ(PolygonRPC("https://user@node.example:8545/v1?key=x").host(), "node.example");
    EXPECT_EQ(PolygonRPC(PolygonRPC::defaultURL()).host(), "polygon-rpc.com");
    // Plain http reaches only this computer.
    EXPECT_EQ(PolygonRPC("http://127.0.0.1:8545/").host(), "127.0.0.1");
    EXPECT_EQ(PolygonRPC("http://localhost:8545").host(), "localhost");
    EXPECT_EQ(PolygonRPC("http://[::1]:8545").host(), "[::1]");
    for (const char* bad : {"http://polygon-rpc.com", "http://10.0.0.7:8545", "http://127.0.0.1.example.com/",
                            "http://user@polygon-rpc.com", "https://", "https:///path", "ftp://node.example",
                            "polygon-rpc.com", "HTTPS://polygon-rpc.com", "https://bad host.example", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(errorOf<TradingError>([&] { PolygonRPC rpc(bad); }),
                  TradingError::notConfigured("The Polygon RPC address must be an https:// URL."));
    }
}

TEST(PolygonRPC, SendsOneJSONRPCRequestToItsAddress) {
    FakePolygonNode node;
    node.setResult("eth_chainId", "0x89");
    EXPECT_EQ(node.client().chainId(), 137u);

    const auto requests = node.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0], testing::jsonOf(R"({"jsonrpc":"2.0","id":1,"method":"eth_chainId","params":[]})"));
    EXPECT_EQ(node.addressesUsed(), std::vector<std::string>{FakePolygonNode::address});
    const auto seen = node.server().requests("/");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].headers.at("content-type"), "application/json");
}

TEST(PolygonRPC, TurnsEveryUnusableReplyIntoItsSentence) {
    struct Case {
        const char* name;
        FakeReply reply;
        std::string text;
    };
    const Case cases[] = {
        {"an error with its message", FakeReply::json(R"({"id":1,"error":{"code":-32000,"message":"nonce too low"}})"),
         "nonce too low"},
        {"an error with text data",
         FakeReply::json(R"({"error":{"message":"execution reverted","data":"0x08c379a0"}})"),
         "execution reverted (0x08c379a0)"},
        {"an error without a message", FakeReply::json(R"({"error":{"code":3}})"), "error"},
        {"an error whose data is no text", FakeReply::json(R"({"error":{"message":"m","data":{"x":1}}})"), "m"},
        {"no result", FakeReply::json(R"({"jsonrpc":"2.0","id":1})"), "No result from polygon.example"},
        {"an error that is no object, and no result", FakeReply::json(R"({"error":"busy"})"),
         "No result from polygon.example"},
        {"not JSON", FakeReply::text("<html>Bad gateway</html>"), "Unreadable reply from polygon.example"},
        {"JSON but not an object", FakeReply::json("[1,2]"), "Unreadable reply from polygon.example"},
        {"an empty body", FakeReply::json(""), "Unreadable reply from polygon.example"},
        {"a bad status", FakeReply::text("rate limited", 429), "HTTP 429"},
        {"a server error", FakeReply::json(R"({"result":"0x1"})", 502), "HTTP 502"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakePolygonNode node;
        node.setReply("eth_chainId", c.reply);
        EXPECT_EQ(rpcFailure([&] { node.client().chainId(); }), RedeemError::rpc(c.text));
        EXPECT_EQ(node.requests().size(), 1u) << "never retried";
    }
    EXPECT_STREQ(RedeemError::rpc("HTTP 429").what(), "Polygon RPC: HTTP 429");
}

TEST(PolygonRPC, PassesNetworkErrorsOnUnchanged) {
    testing::RawSocketServer notHTTP(testing::RawSocketServer::notHTTP());
    const auto http = PolygonRPC::httpTransport();
    const PolygonRPC rpc(FakePolygonNode::address, [&](const std::string&, const std::string& body, const CancelToken& cancel) {
        return http(notHTTP.baseURL() + "/", body, cancel);
    });
    try {
        rpc.chainId();
        FAIL() << "no error";
    } catch (const TransportError& error) {
        EXPECT_EQ(error.kind, TransportError::Kind::badServerResponse);
    }
}

TEST(PolygonRPC, ReadsResultsOfEveryShape) {
    FakePolygonNode node;
    const PolygonRPC rpc = node.client();
    node.setResult("eth_getTransactionReceipt", nullptr);
    EXPECT_TRUE(rpc.request("eth_getTransactionReceipt", Json::array({"0xabc"})).is_null());
    EXPECT_EQ(rpcFailure([&] { rpc.string("eth_getTransactionReceipt", Json::array({"0xabc"})); }),
              RedeemError::rpc("Unexpected eth_getTransactionReceipt reply"));
    EXPECT_EQ(rpc.receiptStatus("0xabc"), std::nullopt) << "not mined yet";

    node.setResult("eth_getTransactionReceipt", {{"status", "0x1"}});
    EXPECT_EQ(rpc.receiptStatus("0xabc"), true);
    node.setResult("eth_getTransactionReceipt", {{"status", "0x0"}});
    EXPECT_EQ(rpc.receiptStatus("0xabc"), false);
    node.setResult("eth_getTransactionReceipt", {{"blockNumber", "0x10"}});
    EXPECT_EQ(rpc.receiptStatus("0xabc"), false) << "a receipt without a status";
    EXPECT_EQ(node.requests().back()["params"], Json::array({"0xabc"}));

    node.setResult("eth_chainId", "0x");
    EXPECT_EQ(rpc.chainId(), 0u);
    node.setResult("eth_chainId", "0X10");
    EXPECT_EQ(rpcFailure([&] { rpc.chainId(); }), RedeemError::rpc("Unexpected eth_chainId value 0X10"));
    node.setResult("eth_chainId", "0x10000000000000000");
    EXPECT_EQ(rpcFailure([&] { rpc.chainId(); }),
              RedeemError::rpc("Unexpected eth_chainId value 0x10000000000000000"));
    node.setResult("eth_chainId", 137);
    EXPECT_EQ(rpcFailure([&] { rpc.chainId(); }), RedeemError::rpc("Unexpected eth_chainId reply"));
}

TEST(PolygonRPC, CallsContractsAndReadsAccountsWithTheRightParameters) {
    FakePolygonNode node;
    const PolygonRPC rpc = node.client();
    const std::string wallet = "0x" + std::string(40, 'a');
    const std::string contract = "0x" + std::string(40, 'b');

    node.setResult("eth_call", "0x0000ff");
    EXPECT_EQ(rpc.call(std::nullopt, contract, {0x12, 0xAB}), (Bytes{0x00, 0x00, 0xff}));
    EXPECT_EQ(node.requests().back()["params"],
              testing::jsonOf(R"([{"to":")" + contract + R"(","data":"0x12ab"},"latest"])"));
    node.setResult("eth_call", "0xzz");
    EXPECT_EQ(rpcFailure([&] { rpc.call(wallet, contract, {}); }), RedeemError::rpc("Unexpected eth_call value"));
    EXPECT_EQ(node.requests().back()["params"][0]["from"], wallet);

    node.setResult("eth_estimateGas", "0x5208");
    EXPECT_EQ(rpc.estimateGas(wallet, contract, {}), 21000u);
    EXPECT_EQ(node.requests().back()["params"].size(), 1u) << "no block tag";

    node.setResult("eth_getTransactionCount", "0x7");
    EXPECT_EQ(rpc.nonce(wallet), 7u);
    EXPECT_EQ(node.requests().back()["params"], Json::array({wallet, "pending"}));

    node.setResult("eth_getBalance", "0xde0b6b3a7640000");
    EXPECT_EQ(rpc.polBalance(wallet), 1.0);
    EXPECT_EQ(node.requests().back()["params"], Json::array({wallet, "latest"}));
    node.setResult("eth_getBalance", "12");
    EXPECT_EQ(rpcFailure([&] { rpc.polBalance(wallet); }), RedeemError::rpc("Unexpected balance 12"));

    node.setResult("eth_sendRawTransaction", "0x" + std::string(64, 'e'));
    EXPECT_EQ(rpc.sendRaw({0x02, 0xF8, 0xAB}), "0x" + std::string(64, 'e'));
    EXPECT_EQ(node.requests().back()["params"], Json::array({"0x02f8ab"}));
}

TEST(PolygonRPC, PricesFeesFromTheTipAndTheBaseFeeWithinTheCeilings) {
    struct Case {
        const char* name;
        std::optional<std::string> tip;  // nullopt: the node does not know the method
        Json block;
        std::optional<PolygonRPC::Fees> fees;
        std::string refusal;
    };
    const auto block = [](const std::string& base) { return Json{{"number", "0x10"}, {"baseFeePerGas", base}}; };
    const auto hexGwei = [](std::uint64_t amount) { return Quantity::hex(amount * gwei); };
    const Case cases[] = {
        {"a low tip is raised to the floor", hexGwei(1), block(hexGwei(100)),
         PolygonRPC::Fees{25 * gwei, 225 * gwei}, ""},
        {"tip and twice the base fee", hexGwei(30), block(hexGwei(100)), PolygonRPC::Fees{30 * gwei, 230 * gwei}, ""},
        {"a node without the tip method", std::nullopt, block(hexGwei(40)), PolygonRPC::Fees{25 * gwei, 105 * gwei},
         ""},
        {"a base fee of nothing", hexGwei(30), block("0x"), PolygonRPC::Fees{30 * gwei, 30 * gwei}, ""},
        {"the highest tip allowed", hexGwei(1000), block(hexGwei(100)), PolygonRPC::Fees{1000 * gwei, 1200 * gwei},
         ""},
        {"a tip above the ceiling", hexGwei(1001), block(hexGwei(100)), std::nullopt,
         "The priority fee asked (1001 gwei per gas) is above the ceiling of 1000 gwei, so nothing was signed. Try "
         "again later."},
        {"a base fee that takes the total past the ceiling", hexGwei(30), block(hexGwei(5000)), std::nullopt,
         "The network fee asked (up to 10030 gwei per gas) is above the ceiling of 10000 gwei, so nothing was "
         "signed. Try again later."},
        {"a base fee beyond 63 bits", hexGwei(30), block("0x8000000000000000"), std::nullopt, "Fee out of range"},
        {"a base fee beyond 64 bits", hexGwei(30), block("0x1" + std::string(16, '0')), std::nullopt,
         "Fee out of range"},
        {"no base fee", hexGwei(30), Json{{"number", "0x10"}}, std::nullopt, "No base fee from polygon.example"},
        {"a base fee that is no text", hexGwei(30), Json{{"baseFeePerGas", 7}}, std::nullopt,
         "No base fee from polygon.example"},
        {"a base fee without 0x", hexGwei(30), block("100"), std::nullopt, "No base fee from polygon.example"},
        {"a base fee that is not hex", hexGwei(30), block("0xzz"), std::nullopt, "No base fee from polygon.example"},
        {"no block at all", hexGwei(30), nullptr, std::nullopt, "No base fee from polygon.example"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakePolygonNode node;
        if (c.tip) node.setResult("eth_maxPriorityFeePerGas", *c.tip);
        node.setResult("eth_getBlockByNumber", c.block);
        const PolygonRPC rpc = node.client();
        if (c.fees) {
            EXPECT_EQ(rpc.fees(), *c.fees);
            EXPECT_EQ(node.requests().back()["params"], Json::array({"latest", false}));
        } else {
            EXPECT_EQ(rpcFailure([&] { rpc.fees(); }), RedeemError::rpc(c.refusal));
        }
    }
}

TEST(PolygonRPC, SurvivesAnyReplyBytes) {
    const std::string replies[] = {
        "{", "}", "{\"result\":", "\xff\xfe\x00", std::string(50000, '['), "{\"result\":\"0x" + std::string(100000, 'f') + "\"}",
        "{\"error\":null,\"result\":null}", "{\"result\":{\"status\":[1]}}", "nul", "\"text\"",
    };
    FakePolygonNode node;
    for (const auto& body : replies) {
        FakeReply reply = FakeReply::json(body);
        for (const char* method : {"eth_chainId", "eth_getTransactionReceipt", "eth_getBlockByNumber", "eth_call"}) {
            node.setReply(method, reply);
        }
        const PolygonRPC rpc = node.client();
        EXPECT_NO_FATAL_FAILURE({
            try {
                rpc.chainId();
            } catch (const RedeemError&) {
            }
            try {
                rpc.receiptStatus("0x1");
            } catch (const RedeemError&) {
            }
            try {
                rpc.call(std::nullopt, "0x" + std::string(40, '1'), {});
            } catch (const RedeemError&) {
            }
        });
    }
}

}  // namespace
}  // namespace ondrika
