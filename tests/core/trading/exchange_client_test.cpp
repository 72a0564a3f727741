#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <type_traits>

#include "core/trading/eth_encoding.h"
#include "core/trading/eth_wallet.h"
#include "core/trading/polymarket_trader.h"
#include "core/trading/polymarket_wallets.h"
#include "core/trading/trading_error.h"
#include "core/util/text.h"
#include "support/decode_failure.h"
#include "support/fake_clob.h"
#include "support/fakes.h"
#include "support/fixtures.h"
#include "support/raw_socket_server.h"
#include "helpers.h"

namespace ondrika {
namespace {

using testing::ClobChecks::orderSigner;
using testing::errorOf;
using testing::FakeClob;
using testing::FakeClock;
using testing::FakeReply;
using testing::RawSocketServer;
using testing::RecordedRequest;
using namespace std::chrono_literals;

const std::string tokenID = "71321045679252212594626385532706912750332728571942532289631379312455583992563";
const std::string standardExchange = "0xE111180000d2663C0091e4f400237545B87B996B";

// A fixed key for the tests; it controls nothing.
EthWallet testWallet() { return EthWallet("0x" + std::string(63, '3') + "1"); }

class ExchangeClientTest : public ::testing::Test {
protected:
    ExchangeClientTest() : clock(TimePoint(std::chrono::seconds(1'747'834'912))) {}

    PolymarketTrader trader(std::optional<ClobCredentials> credentials,
                            SignatureType type = SignatureType::eoa,
                            const std::optional<std::string>& funder = std::nullopt) const {
        return PolymarketTrader(TradingAccount(testWallet(), funder, type), std::move(credentials), HTTPClient(),
                                clob.endpoints(), clock);
    }
    PolymarketTrader connected(SignatureType type = SignatureType::eoa,
                               const std::optional<std::string>& funder = std::nullopt) const {
        return trader(clob.issued(), type, funder);
    }

    // Every error text the client produced must keep the secrets out.
    void expectNoSecretsIn(const std::string& text) const {
        EXPECT_EQ(text.find(clob.issued().secret), std::string::npos);
        EXPECT_EQ(text.find(clob.issued().passphrase), std::string::npos);
        EXPECT_EQ(text.find(testWallet().exportPrivateKeyHex().substr(2)), std::string::npos);
    }

    FakeClock clock;
    FakeClob clob;
};

TEST(ExchangeClient, KeepsOnlyAClockThatLivesOn) {
    // The trader is a value copied into worker threads; a clock made for the call would be gone
    // before the first signature is timed.
    EXPECT_FALSE((std::is_constructible_v<PolymarketTrader, TradingAccount, std::optional<ClobCredentials>,
                                          HTTPClient, Endpoints, FakeClock>));
    EXPECT_TRUE((std::is_constructible_v<PolymarketTrader, TradingAccount, std::optional<ClobCredentials>,
                                         HTTPClient, Endpoints, FakeClock&>));
}

// ---- credentials ----

TEST_F(ExchangeClientTest, DerivesExistingCredentialsWithAnL1SignatureThatRecoversToTheWallet) {
    clob.setCredentialsExist(true);
    EXPECT_EQ(trader(std::nullopt).obtainCredentials(), clob.issued());

    const auto seen = clob.server().requests("/auth/derive-api-key");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(testing::ClobChecks::l1Signer(seen[0]), testWallet().address());
    const std::map<std::string, std::string> expected = {
        {"poly_address", testWallet().address()},
        {"poly_nonce", "0"},
        {"poly_timestamp", "1747834912"},
        {"poly_signature", seen[0].headers.at("poly_signature")},
        {"host", "127.0.0.1:" + std::to_string(clob.server().port())},
    };
    EXPECT_EQ(seen[0].headers, expected) << "exactly the four L1 headers";
    EXPECT_TRUE(clob.server().requests("/auth/api-key").empty());
    EXPECT_TRUE(clob.refusals().empty());

    // Signing is deterministic: within one second the headers repeat exactly.
    const PolymarketTrader client = trader(std::nullopt);
    EXPECT_EQ(client.l1Headers(0), client.l1Headers(0));
    EXPECT_EQ(client.l1Headers(7).at("POLY_NONCE"), "7");
}

TEST_F(ExchangeClientTest, AnAccountTradesFromItsFunderAsGivenOrFromTheKeysAddress) {
    EXPECT_EQ(trader(std::nullopt).account.funder, testWallet().address());
    const std::string lower = "0x" + std::string(40, 'a');
    EXPECT_EQ(trader(std::nullopt, SignatureType::polyProxy, lower).account.funder, lower);
}

TEST_F(ExchangeClientTest, CreatesCredentialsWhenNoneCanBeDerived) {
    EXPECT_EQ(trader(std::nullopt).obtainCredentials(), clob.issued());
    ASSERT_EQ(clob.server().requests("/auth/derive-api-key").size(), 1u);
    const auto created = clob.server().requests("/auth/api-key");
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].method, "POST");
    EXPECT_EQ(created[0].body, "");
    EXPECT_EQ(created[0].headers.count("content-type"), 0u);
    EXPECT_EQ(testing::ClobChecks::l1Signer(created[0]), testWallet().address());
}

TEST_F(ExchangeClientTest, ReportsTheCreateCallsErrorWhenBothFail) {
    clob.server().enqueue("/auth/derive-api-key", FakeReply::json(R"({"error":"Could not derive api key!"})", 404));
    clob.server().enqueue("/auth/api-key", FakeReply::json(R"({"error":"Too many keys"})", 429));
    EXPECT_EQ(errorOf<TradingError>([&] { trader(std::nullopt).obtainCredentials(); }),
              TradingError::exchange("no API credentials were issued (Too many keys)"));
}

TEST_F(ExchangeClientTest, NeedsStatusTwoHundredAndAllThreeStringsForCredentialsAndNeverEchoesTheReply) {
    const std::string good = testing::fixtureText("clob/api_key.json");
    const std::string refused = "no API credentials were issued";
    struct Case {
        const char* name;
        FakeReply reply;
        std::string payload;
    };
    const Case cases[] = {
        {"201 is not enough", FakeReply::json(good, 201), refused},
        {"a null passphrase",
         FakeReply::json(R"({"apiKey":"f4f247b7-4ac7-ff29-a152-04fda0a8755a","secret":"c2VjcmV0LXNlY3JldC1zZWNyZXQ=","passphrase":null})"),
         refused},
        {"a key missing", FakeReply::json(R"({"apiKey":"f4f247b7-4ac7","secret":"c2VjcmV0LXNlY3JldA=="})"), refused},
        {"a key of another kind", FakeReply::json(R"({"apiKey":"f4f247b7-4ac7","secret":"c2VjcmV0LXNlY3JldA==","passphrase":5})"),
         refused},
        {"an array", FakeReply::json(R"(["f4f247b7-4ac7","c2VjcmV0LXNlY3JldA=="])"), refused},
        {"a refusal that also carries them",
         FakeReply::json(R"({"error":"Too many keys","apiKey":"f4f247b7-4ac7","secret":"c2VjcmV0LXNlY3JldA==","passphrase":"5b5a3c4d"})", 429),
         refused + " (Too many keys)"},
        {"a page that is no JSON", FakeReply::html("<html>secret c2VjcmV0LXNlY3JldA==</html>", 502), refused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clob.server().enqueue("/auth/api-key", c.reply);
        const auto error =
            errorOf<TradingError>([&] { trader(std::nullopt).credentialsRequest("POST", "/auth/api-key"); });
        EXPECT_EQ(error, TradingError::exchange(c.payload));
        ASSERT_TRUE(error);
        // No value of the reply but its own error string reaches the message.
        const std::string shown = error->what();
        for (const std::string value : {"f4f247b7", "c2VjcmV0", "5b5a3c4d", "ZmFrZSBleGNoYW5nZSBrZXkg"}) {
            EXPECT_EQ(shown.find(value), std::string::npos) << value;
        }
    }
    clob.server().enqueue("/auth/api-key", FakeReply::text("<html>ok</html>"));
    EXPECT_THROW(trader(std::nullopt).credentialsRequest("POST", "/auth/api-key"), DecodeError);
}

// ---- L2 ----

TEST_F(ExchangeClientTest, SignsEveryL2RequestSoTheExchangeVerifiesIt) {
    EXPECT_EQ(connected().collateralBalance(), 12.5);
    const auto seen = clob.server().requests("/balance-allowance");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(testing::ClobChecks::l2SignatureValid(seen[0], clob.issued().secret));
    EXPECT_TRUE(clob.refusals().empty());
    std::set<std::string> names;
    for (const auto& [name, value] : seen[0].headers) names.insert(name);
    EXPECT_EQ(names, (std::set<std::string>{"content-type", "host", "poly_address", "poly_api_key",
                                            "poly_passphrase", "poly_signature", "poly_timestamp"}))
        << "no nonce, no Accept, no User-Agent";
    EXPECT_EQ(seen[0].headers.at("content-type"), "application/json");
    EXPECT_EQ(seen[0].headers.at("poly_timestamp"), "1747834912");
}

TEST_F(ExchangeClientTest, SendsNothingWithoutCredentialsOrWithADamagedSecret) {
    EXPECT_EQ(errorOf<TradingError>([&] { trader(std::nullopt).collateralBalance(); }),
              TradingError::notConfigured("Connect your Polymarket account first."));
    ClobCredentials damaged = clob.issued();
    damaged.secret = "not base64 at all!";
    EXPECT_EQ(errorOf<TradingError>([&] { trader(damaged).collateralBalance(); }),
              TradingError::notConfigured("Stored Polymarket credentials are damaged. Reconnect your account."));
    EXPECT_EQ(clob.server().requestCount(), 0u);
}

TEST_F(ExchangeClientTest, ABadStatusNamesItselfAndTheExchangesText) {
    ClobCredentials wrong = clob.issued();
    wrong.secret = "d3Jvbmcgc2VjcmV0";
    const auto error = errorOf<TradingError>([&] { trader(wrong).collateralBalance(); });
    EXPECT_EQ(error, TradingError::exchange("HTTP 401: Unauthorized/Invalid api key"));
    EXPECT_EQ(clob.refusals(), std::vector<std::string>{"L2 signature"});
    expectNoSecretsIn(error->what());
}

// ---- balances and allowances ----

TEST_F(ExchangeClientTest, ReadsBalancesInMillionthsWhateverTheirForm) {
    struct Case {
        const char* name;
        const char* body;
        double value;
    };
    const Case cases[] = {
        {"numeric text", R"({"balance":"12500000"})", 12.5},
        {"a number", R"({"balance":3000000})", 3},
        {"a word", R"({"balance":"lots"})", 0},
        {"text with a space", R"({"balance":" 5"})", 0},
        {"no balance", R"({"allowances":{}})", 0},
        {"an array", "[1,2]", 0},
    };
    const PolymarketTrader client = connected(SignatureType::polyProxy);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clob.setBalanceReply(FakeReply::json(c.body));
        EXPECT_EQ(client.collateralBalance(), c.value);
        EXPECT_EQ(client.conditionalBalance(tokenID, false), c.value);
    }
    clob.setBalanceReply(FakeReply::text("<html>"));
    EXPECT_THROW(client.collateralBalance(), DecodeError);
}

TEST_F(ExchangeClientTest, AsksForEachBalanceAndRefreshWithTheVenuesQuery) {
    const PolymarketTrader client = connected(SignatureType::polyProxy);
    const std::string v2Token = "20282409603651670423947251286016";
    client.collateralBalance();
    client.updateBalanceAllowance();
    client.conditionalBalance(tokenID, false);
    client.updateConditionalAllowance(v2Token, false);
    client.conditionalBalance(tokenID, true);

    const auto seen = clob.server().requests();
    ASSERT_EQ(seen.size(), 5u);
    using Query = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(seen[0].path, "/balance-allowance");
    EXPECT_EQ(seen[0].query, (Query{{"asset_type", "COLLATERAL"}, {"signature_type", "1"}}));
    EXPECT_EQ(seen[1].path, "/balance-allowance/update");
    EXPECT_EQ(seen[1].query, seen[0].query);
    EXPECT_EQ(seen[2].query, (Query{{"asset_type", "CONDITIONAL"}, {"token_id", tokenID}, {"signature_type", "1"}}));
    EXPECT_EQ(seen[3].path, "/balance-allowance/update");
    EXPECT_EQ(seen[3].query, (Query{{"asset_type", "CONDITIONAL-V2"}, {"token_id", v2Token}, {"signature_type", "1"}}));
    EXPECT_EQ(seen[4].query[0].second, "CONDITIONAL-V2");
    for (const auto& request : seen) EXPECT_EQ(request.method, "GET");
    EXPECT_TRUE(clob.refusals().empty()) << "the query is not signed, so the exchange still verifies";
}

TEST_F(ExchangeClientTest, RefusesTokenIDsThatWouldChangeTheAddress) {
    const PolymarketTrader client = connected();
    for (const std::string& bad : {std::string("123&signature_type=0"), std::string("12 3"), std::string("../order"),
                                   std::string(79, '1'), std::string()}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(errorOf<TradingError>([&] { client.conditionalBalance(bad, false); }), TradingError::badNumber(bad));
        EXPECT_EQ(errorOf<TradingError>([&] { client.book(bad); }), TradingError::badNumber(bad));
        EXPECT_EQ(errorOf<TradingError>([&] { client.marketBuy(bad, 10, 0.5, true); }), TradingError::badNumber(bad));
    }
    EXPECT_EQ(clob.server().requestCount(), 0u);
}

// ---- books ----

TEST_F(ExchangeClientTest, ReadsTheBookOfAToken) {
    const BookInfo standard = PolymarketTrader::book(tokenID, HTTPClient(), clob.endpoints());
    EXPECT_EQ(standard, (BookInfo{0.01, 5, false, false, 0.52, 0.5}));
    const auto seen = clob.server().requests("/book");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].queryValue("token_id"), tokenID);
    EXPECT_EQ(seen[0].headers.count("poly_api_key"), 0u) << "the book is public";

    clob.setBook(tokenID, testing::fixtureJson("clob/book_neg_risk_v2.json"));
    EXPECT_EQ(trader(std::nullopt).book(tokenID), (BookInfo{0.001, 15, true, true, 0.52, 0.5}))
        << "prices given as numbers are skipped";
}

TEST_F(ExchangeClientTest, ReadsOnlyTheBooksExactWords) {
    struct Case {
        const char* name;
        Json book;
        BookInfo expected;
    };
    const Case cases[] = {
        {"an empty object", Json::object(), BookInfo{}},
        {"a capital V2 is not V2", Json{{"version", "V2"}}, BookInfo{}},
        {"neg-risk as text is not neg-risk", Json{{"neg_risk", "true"}}, BookInfo{}},
        {"numbers as numbers", Json{{"tick_size", 0.001}, {"min_order_size", 15}}, BookInfo{0.001, 15, false, false, std::nullopt, std::nullopt}},
        {"levels that are not a list", Json{{"asks", "0.5"}, {"bids", Json::object()}}, BookInfo{}},
        {"levels without prices", Json{{"asks", Json::array({Json{{"size", "5"}}})}}, BookInfo{}},
        {"a price that is a word", Json{{"bids", Json::array({Json{{"price", "half"}}, Json{{"price", "0.4"}}})}},
         BookInfo{0.01, 5, false, false, std::nullopt, 0.4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clob.setBook(tokenID, c.book);
        EXPECT_EQ(trader(std::nullopt).book(tokenID), c.expected);
    }
}

TEST_F(ExchangeClientTest, AnErrorFromTheBookIsNeverReadAsADefaultBook) {
    struct Case {
        const char* name;
        FakeReply reply;
        TradingError error;
    };
    const std::string missing = testing::fixtureText("clob/book_error.json");
    const Case cases[] = {
        {"the venue's error object with 404", FakeReply::json(missing, 404),
         TradingError::exchange("HTTP 404: No orderbook exists for the requested token id")},
        {"the venue's error object with 200", FakeReply::json(missing),
         TradingError::exchange("No orderbook exists for the requested token id")},
        {"an error member of another kind", FakeReply::json(R"({"error":{"code":5},"tick_size":"0.01"})"),
         TradingError::exchange(R"({"error":{"code":5},"tick_size":"0.01"})")},
        {"JSON that is no object", FakeReply::json(R"(["bids"])"), TradingError::exchange(R"(["bids"])")},
        {"a server error", FakeReply::text("upstream timeout", 503),
         TradingError::exchange("HTTP 503: upstream timeout")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clob.server().enqueue("/book", c.reply);
        EXPECT_EQ(errorOf<TradingError>([&] { trader(std::nullopt).book(tokenID); }), c.error);
    }
    clob.server().enqueue("/book", FakeReply::text("<html>"));
    EXPECT_THROW(trader(std::nullopt).book(tokenID), DecodeError);
    // And no order is signed on such a book.
    clob.server().enqueue("/book", FakeReply::json(missing));
    EXPECT_THROW(connected().marketBuy(tokenID, 10, 0.6, false), TradingError);
    EXPECT_TRUE(clob.server().requests("/order").empty());
}

// ---- orders ----

TEST_F(ExchangeClientTest, PostsAMarketBuyTheExchangeAcceptsAsSigned) {
    const OrderResult result = connected().marketBuy(tokenID, 10, 0.555, false);
    EXPECT_EQ(result, (OrderResult{true, "0x8ca3bd1e0cf0c5a5b7a0b4c3f2e3c1b4a5d6e7f8091a2b3c4d5e6f708192a3b4",
                                   "matched", "", "10", "18.1818"}));
    EXPECT_TRUE(clob.refusals().empty());

    const auto posted = clob.server().requests("/order");
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].method, "POST");
    const Json body = testing::jsonOf(posted[0].body);
    EXPECT_EQ(body.dump(), posted[0].body) << "compact, with every object's keys sorted";
    EXPECT_EQ(body["orderType"], "FAK");
    EXPECT_EQ(body["owner"], clob.issued().apiKey);
    EXPECT_EQ(body["deferExec"], false);
    const Json& order = body["order"];
    EXPECT_EQ(order["maker"], testWallet().address());
    EXPECT_EQ(order["signer"], testWallet().address());
    EXPECT_EQ(order["makerAmount"], "10000000");
    EXPECT_EQ(order["takerAmount"], "18181800");
    EXPECT_EQ(order["side"], "BUY");
    EXPECT_EQ(order["signatureType"], 0);
    EXPECT_EQ(order["timestamp"], "1747834912000");
    EXPECT_EQ(order["expiration"], "0");
    EXPECT_TRUE(order["salt"].is_number_integer());
    EXPECT_GE(order["salt"].get<std::uint64_t>(), 1u);
    EXPECT_LT(order["salt"].get<std::uint64_t>(), std::uint64_t{1} << 52);
    EXPECT_EQ(orderSigner(order, standardExchange, "2"), testWallet().address());
    EXPECT_TRUE(testing::ClobChecks::l2SignatureValid(posted[0], clob.issued().secret));
}

TEST_F(ExchangeClientTest, SignsForTheContractOfTheMarketAndTheKindOfAccount) {
    const std::string signer = testWallet().address();
    struct Case {
        const char* name;
        SignatureType type;
        std::optional<std::string> funder;
        Json book;
        std::string exchange;
        std::string version;
    };
    const Json standard = testing::fixtureJson("clob/book.json");
    Json negRisk = standard;
    negRisk["neg_risk"] = true;
    Json v2 = standard;
    v2["version"] = "v2";
    const Case cases[] = {
        {"a key on the standard exchange", SignatureType::eoa, std::nullopt, standard, standardExchange, "2"},
        {"a proxy wallet on the neg-risk exchange", SignatureType::polyProxy, PolymarketWallets::proxyWallet(signer),
         negRisk, "0xe2222d279d744050d28e00520010520000310F59", "2"},
        {"a Safe on the V2 exchange", SignatureType::gnosisSafe, PolymarketWallets::safeWallet(signer), v2,
         "0xe3333700cA9d93003F00f0F71f8515005F6c00Aa", "3"},
        {"a deposit wallet", SignatureType::depositWallet, PolymarketWallets::depositWalletBeacon(signer), standard,
         standardExchange, "2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clob.server().resetRecords();
        clob.setBook(tokenID, c.book);
        EXPECT_NO_THROW(connected(c.type, c.funder).marketSell(tokenID, 18.1818, 0.47, false));
        const auto posted = clob.server().requests("/order");
        ASSERT_EQ(posted.size(), 1u);
        const Json order = testing::jsonOf(posted[0].body)["order"];
        const std::string maker = c.funder.value_or(signer);
        EXPECT_EQ(order["maker"], maker);
        const bool deposit = c.type == SignatureType::depositWallet;
        EXPECT_EQ(order["signer"], deposit ? maker : signer);
        EXPECT_EQ(order["signatureType"], rawValue(c.type));
        EXPECT_EQ(order["side"], "SELL");
        EXPECT_EQ(order["makerAmount"], "18180000");
        EXPECT_EQ(order["takerAmount"], "8544600");
        // The wrapped signature recovers to the key that owns the deposit wallet.
        EXPECT_EQ(orderSigner(order, c.exchange, c.version), signer);
        EXPECT_EQ(Hex::decode(order["signature"].get<std::string>())->size(), deposit ? 317u : 65u);
    }
    EXPECT_TRUE(clob.refusals().empty());
}

TEST_F(ExchangeClientTest, DryRunsSignButSendNothingAndNeedNoCredentials) {
    const PolymarketTrader client = trader(std::nullopt);
    EXPECT_EQ(client.marketBuy(tokenID, 10, 0.52, true),
              (OrderResult{true, "dry-run", "would fill", "", "10", "19.2307"}));
    EXPECT_EQ(client.marketBuy(tokenID, 10, 0.51, true).status, "would not fill (best ask above your limit)");
    EXPECT_EQ(client.marketSell(tokenID, 10, 0.5, true).status, "would fill");
    EXPECT_EQ(client.marketSell(tokenID, 10, 0.51, true).status, "would not fill (best bid below your floor)");
    clob.setBook(tokenID, Json{{"bids", Json::array()}});
    EXPECT_EQ(client.marketBuy(tokenID, 10, 0.99, true).status, "would not fill (best ask above your limit)");
    EXPECT_TRUE(clob.server().requests("/order").empty());

    // A real order on the same client stops before even the book is read.
    clob.server().resetRecords();
    EXPECT_EQ(errorOf<TradingError>([&] { client.marketBuy(tokenID, 10, 0.52, false); }),
              TradingError::notConfigured("Connect your Polymarket account first."));
    EXPECT_EQ(clob.server().requestCount(), 0u);
}

TEST_F(ExchangeClientTest, AnOrderBelowTheMinimumIsBlockedBeforeSigning) {
    const PolymarketTrader client = connected();
    EXPECT_EQ(errorOf<TradingError>([&] { client.marketBuy(tokenID, 2, 0.42, false); }),
              TradingError::blocked("Polymarket's minimum here is 5 shares; $2.00 buys 4.76."));
    EXPECT_EQ(errorOf<TradingError>([&] { client.marketSell(tokenID, 4.999, 0.4, false); }),
              TradingError::blocked("Polymarket's minimum here is 5 shares."));
    // Exactly the minimum passes: $2.50 at 0.50 buys 5 shares.
    EXPECT_EQ(client.marketBuy(tokenID, 2.5, 0.5, false).success, true);
    EXPECT_EQ(clob.server().requests("/order").size(), 1u);
}

TEST_F(ExchangeClientTest, AnOrderTheVenueDoesNotAcceptIsAnError) {
    const PolymarketTrader client = connected();
    struct Case {
        const char* name;
        FakeReply reply;
        TradingError error;
        bool mayBePlaced = false;  // a gateway failed: the order may have gone through all the same
    };
    const Case cases[] = {
        {"killed unfilled", FakeReply::json(testing::fixtureText("clob/order_unfilled.json")),
         TradingError::exchange("no orders found to match with FAK order. FAK orders are partially filled or killed "
                                "if no match is found.")},
        {"success false without a message", FakeReply::json(R"({"success":false,"errorMsg":""})"),
         TradingError::exchange(R"({"success":false,"errorMsg":""})")},
        {"success as text", FakeReply::json(R"({"success":"true"})"), TradingError::exchange(R"({"success":"true"})")},
        {"not JSON", FakeReply::text("ok"), TradingError::exchange("ok")},
        {"a refusal status", FakeReply::json(R"({"error":"not enough balance / allowance"})", 400),
         TradingError::exchange("HTTP 400: not enough balance / allowance")},
        {"a bad gateway", FakeReply::text("upstream", 502), TradingError::exchange("HTTP 502: upstream"), true},
        {"a service unavailable", FakeReply::text("upstream", 503), TradingError::exchange("HTTP 503: upstream"), true},
        {"a gateway time-out", FakeReply::text("upstream", 504), TradingError::exchange("HTTP 504: upstream"), true},
        {"a server error", FakeReply::text("upstream", 500), TradingError::exchange("HTTP 500: upstream")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clob.server().enqueue("/order", c.reply);
        const auto error = errorOf<TradingError>([&] { client.marketBuy(tokenID, 10, 0.6, false); });
        EXPECT_EQ(error, c.error);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->orderMayBePlaced(), c.mayBePlaced);
        expectNoSecretsIn(error->what());
    }
    clob.server().enqueue("/order", FakeReply::json(R"({"success":true,"makingAmount":5,"orderID":"x"})"));
    EXPECT_EQ(client.marketBuy(tokenID, 10, 0.6, false),
              (OrderResult{true, "x", "", "", "5", ""}));
    EXPECT_EQ(clob.server().requests("/order").size(), 10u) << "one POST each, never a second";
}

TEST_F(ExchangeClientTest, ALostAnswerIsOnePostAndItsOwnKind) {
    using Kind = TransportError::Kind;
    const PolymarketTrader client = connected();
    const PolymarketTrader::SignedOrder order =
        client.sign(tokenID, client.book(tokenID), "10000000", "18181800", PolymarketTrader::Side::buy);

    // The answer never comes: the idle timeout ends the wait.
    FakeReply silent = FakeReply::json("{}");
    silent.delay = 10s;
    clob.server().enqueue("/order", silent);
    PolymarketTrader hurried = client;
    hurried.timeout = Seconds(1);
    try {
        hurried.post(order);
        ADD_FAILURE() << "no error";
    } catch (const TransportError& error) {
        EXPECT_EQ(error.kind, Kind::timedOut);
    }
    // The POST left before the client gave up; a busy server may read it only after that.
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (clob.server().requests("/order").empty() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(clob.server().requests("/order").size(), 1u);

    struct Case {
        const char* name;
        std::string reply;
        Kind kind;
    };
    const Case cases[] = {
        {"dropped in the middle of the reply", RawSocketServer::droppedMidBody(), Kind::connectionLost},
        {"bytes that are not HTTP", RawSocketServer::notHTTP(), Kind::badServerResponse},
        {"headers that cannot be read", RawSocketServer::brokenHeaders(), Kind::cannotParseResponse},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawSocketServer server(c.reply);
        PolymarketTrader pointed = client;
        pointed.endpoints.polymarketClob = server.baseURL();
        try {
            pointed.post(order);
            ADD_FAILURE() << "no error";
        } catch (const TransportError& error) {
            EXPECT_EQ(error.kind, c.kind);
            expectNoSecretsIn(error.what());
        }
        ASSERT_EQ(server.requests().size(), 1u);
        EXPECT_EQ(server.connectionCount(), 1u);
        EXPECT_EQ(server.requests()[0].rfind("POST /order HTTP/1.1\r\n", 0), 0u);
    }
}

TEST_F(ExchangeClientTest, NoReplyBytesEscapeAsAnythingButTheDocumentedErrors) {
    const std::string replies[] = {
        "", "{", "null", "[]", "\"text\"", "{\"success\":true,\"makingAmount\":{\"a\":1}}", "\xff\xfe\x00\x01",
        std::string(50000, '['), "{\"balance\":1e999}", "{\"asks\":[{\"price\":\"1e999\"}],\"tick_size\":\"nan\"}",
        "{\"error\":null}", std::string(100000, 'x'),
    };
    const PolymarketTrader client = connected();
    const auto survive = [this](const std::function<void()>& call) {
        try {
            call();
        } catch (const TradingError& error) {
            expectNoSecretsIn(error.what());
        } catch (const DecodeError&) {
        }
    };
    for (const auto& body : replies) {
        SCOPED_TRACE(body.substr(0, 20));
        {
            const FakeReply reply = FakeReply::json(body);
            clob.server().enqueue("/book", reply);
            survive([&] { client.book(tokenID); });
            clob.server().enqueue("/balance-allowance", reply);
            survive([&] { client.collateralBalance(); });
            clob.server().enqueue("/order", reply);
            survive([&] { client.marketBuy(tokenID, 10, 0.6, false); });
            clob.server().enqueue("/auth/api-key", reply);
            survive([&] { client.credentialsRequest("POST", "/auth/api-key"); });
        }
    }
}

}  // namespace
}  // namespace ondrika
