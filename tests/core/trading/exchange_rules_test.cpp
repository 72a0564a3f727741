#include <gtest/gtest.h>

#include "helpers.h"

#include "core/trading/exchange_records.h"
#include "core/trading/polymarket_trader.h"
#include "core/trading/signature_type.h"
#include "core/trading/trading_error.h"
#include "support/decode_failure.h"

namespace ondrika {
namespace {

using Trader = PolymarketTrader;

TEST(ExchangeRules, DecimalPlacesFollowTheTickSizeExactly) {
    struct Case {
        double tick;
        Trader::Decimals decimals;
    };
    const Case cases[] = {
        {0.1, {1, 2, 3}},    {0.01, {2, 2, 4}},   {0.05, {2, 2, 4}},   {0.02, {2, 2, 4}},
        {0.005, {3, 2, 5}},  {0.001, {3, 2, 5}},  {0.0025, {4, 2, 6}}, {0.0001, {4, 2, 6}},
        {0.0011, {2, 2, 4}}, {0, {2, 2, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tick);
        EXPECT_EQ(Trader::decimals(c.tick), c.decimals);
    }
}

TEST(ExchangeRules, BuyAmountsRoundDownToCentsTicksAndAmountPlaces) {
    struct Case {
        const char* name;
        double usd;
        double maxPrice;
        double tick;
        const char* maker;
        const char* taker;
        double shares;
    };
    const Case cases[] = {
        {"the worked example", 10, 0.555, 0.01, "10000000", "18181800", 18.1818},
        {"a fraction of a cent is not spent", 7.999, 0.333, 0.001, "7990000", "23993990", 23.99399},
        {"a cap between ticks is the tick below", 10, 0.559, 0.01, "10000000", "18181800", 18.1818},
        {"a price that is a whole tick stays", 2, 0.29, 0.01, "2000000", "6896500", 6.8965},
        {"the minimum example", 2, 0.42, 0.01, "2000000", "4761900", 4.7619},
        {"a coarse tick", 5, 0.37, 0.1, "5000000", "16666000", 16.666},
        {"a fine tick", 3, 0.12345, 0.0001, "3000000", "24311183", 24.311183},
        // Cent amounts whose binary value lies just under them (2.01 x 100 = 200.99999999999997).
        {"a cent amount stored a hair under itself", 2.01, 0.5, 0.01, "2010000", "4020000", 4.02},
        {"another one, spent whole", 4.35, 0.29, 0.01, "4350000", "15000000", 15},
        {"a dollar and a cent", 1.01, 0.37, 0.01, "1010000", "2729700", 2.7297},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto amounts = Trader::marketBuyAmounts(c.usd, c.maxPrice, c.tick);
        EXPECT_EQ(amounts.maker, c.maker);
        EXPECT_EQ(amounts.taker, c.taker);
        EXPECT_DOUBLE_EQ(amounts.shares, c.shares);
    }
}

TEST(ExchangeRules, SellAmountsComputeTheDollarsInWideIntegers) {
    struct Case {
        const char* name;
        double shares;
        double minPrice;
        double tick;
        const char* maker;
        const char* taker;
        double size;
    };
    const Case cases[] = {
        {"the first worked example", 10, 0.335, 0.01, "10000000", "3300000", 10},
        {"the second worked example", 18.1818, 0.47, 0.01, "18180000", "8544600", 18.18},
        {"a floor between ticks is the tick below", 5.5, 0.1234, 0.001, "5500000", "676500", 5.5},
        {"truncated to the amount places", 3.33, 0.333, 0.001, "3330000", "1108890", 3.33},
        // 9 trillion shares at 0.99: the product passes 64 bits before the division.
        {"a product beyond 64 bits", 9'000'000'000'000, 0.99, 0.01, "9000000000000000000", "8910000000000000000",
         9'000'000'000'000},
        // Share counts whose binary value lies just under them.
        {"a share count stored a hair under itself", 2.01, 0.5, 0.01, "2010000", "1005000", 2.01},
        {"another one at a price stored under itself", 4.35, 0.29, 0.01, "4350000", "1261500", 4.35},
        {"a fraction of a hundredth of a share is not sold", 8.209, 0.57, 0.01, "8200000", "4674000", 8.2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto amounts = Trader::marketSellAmounts(c.shares, c.minPrice, c.tick);
        EXPECT_EQ(amounts.maker, c.maker);
        EXPECT_EQ(amounts.taker, c.taker);
        EXPECT_DOUBLE_EQ(amounts.shares, c.size);
    }
}

TEST(ExchangeRules, AmountsThatCannotBeWrittenRefuseTheOrder) {
    using testing::errorOf;
    EXPECT_TRUE(errorOf<TradingError>([] { Trader::marketBuyAmounts(10, 0.004, 0.01); })) << "cap rounds to zero";
    EXPECT_TRUE(errorOf<TradingError>([] { Trader::marketBuyAmounts(1e20, 0.5, 0.01); }));
    EXPECT_TRUE(errorOf<TradingError>([] { Trader::marketBuyAmounts(std::nan(""), 0.5, 0.01); }));
    EXPECT_TRUE(errorOf<TradingError>([] { Trader::marketSellAmounts(1e13, 0.5, 0.01); }));
    EXPECT_TRUE(errorOf<TradingError>([] { Trader::marketSellAmounts(10, INFINITY, 0.01); }));
    EXPECT_EQ(errorOf<TradingError>([] { Trader::marketBuyAmounts(10, 0.004, 0.01); })->kind(),
              TradingError::Kind::badNumber);
}

TEST(ExchangeRules, VTwoTokensAndTheExchangeOfEachKindOfMarket) {
    // 2^40: only bit 40 set, inside bytes 19 to 26; 2^104: the first bit above them; 2^39 below.
    const std::string bit40 = "1099511627776";
    const std::string bit104 = "20282409603651670423947251286016";
    const std::string bit39 = "549755813888";
    const std::string ordinary = "71321045679252212594626385532706912750332728571942532289631379312455583992563";
    EXPECT_FALSE(Trader::isV2PositionID(bit40));
    EXPECT_TRUE(Trader::isV2PositionID(bit104));
    EXPECT_TRUE(Trader::isV2PositionID(bit39));
    EXPECT_FALSE(Trader::isV2PositionID(ordinary));
    EXPECT_FALSE(Trader::isV2PositionID("0x10"));
    EXPECT_FALSE(Trader::isV2PositionID(""  "1e5"));
    EXPECT_TRUE(Trader::isV2PositionID("")) << "the zero word";

    const Trader::Exchange v2{"0xe3333700cA9d93003F00f0F71f8515005F6c00Aa", "3"};
    const Trader::Exchange negRisk{"0xe2222d279d744050d28e00520010520000310F59", "2"};
    const Trader::Exchange standard{"0xE111180000d2663C0091e4f400237545B87B996B", "2"};
    EXPECT_EQ(Trader::exchange(ordinary, false, false), standard);
    EXPECT_EQ(Trader::exchange(ordinary, true, false), negRisk);
    EXPECT_EQ(Trader::exchange(ordinary, true, true), v2);
    EXPECT_EQ(Trader::exchange(bit104, true, false), v2) << "the token id wins over neg-risk";
    EXPECT_EQ(Trader::exchange("not a number", false, false), standard);

    EXPECT_EQ(Trader::conditionalAssetType(bit104, false), "CONDITIONAL-V2");
    EXPECT_EQ(Trader::conditionalAssetType(ordinary, true), "CONDITIONAL-V2");
    EXPECT_EQ(Trader::conditionalAssetType(ordinary, false), "CONDITIONAL");
}

TEST(ExchangeRules, TokenIDsAreOneToSeventyEightDigits) {
    EXPECT_TRUE(Trader::isTokenID("1"));
    EXPECT_TRUE(Trader::isTokenID(std::string(78, '9')));
    for (const std::string& bad : {std::string(), std::string(79, '1'), std::string("12 3"), std::string("123&x=1"),
                                   std::string("-5"), std::string("0x1f"), std::string("１２")}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(Trader::isTokenID(bad));
    }
}

TEST(ExchangeRules, TheOrderBodyListsItsKeysSortedWithNumbersWhereTheVenueWantsThem) {
    Trader::SignedOrder order;
    order.salt = 4503599627370495;
    order.maker = "0x1111111111111111111111111111111111111111";
    order.signer = "0x2222222222222222222222222222222222222222";
    order.tokenID = "123456";
    order.makerAmount = "10000000";
    order.takerAmount = "18181800";
    order.side = Trader::Side::buy;
    order.signatureType = 1;
    order.timestamp = "1747834912345";
    order.signature = "0xabcd";
    const std::string zeros = "0x" + std::string(64, '0');
    EXPECT_EQ(Trader::orderBody(order, "owner-key", "FAK").dump(),
              R"({"deferExec":false,"order":{"builder":")" + zeros +
                  R"(","expiration":"0","maker":"0x1111111111111111111111111111111111111111","makerAmount":"10000000",)"
                  R"("metadata":")" + zeros +
                  R"(","salt":4503599627370495,"side":"BUY","signature":"0xabcd","signatureType":1,)"
                  R"("signer":"0x2222222222222222222222222222222222222222","takerAmount":"18181800",)"
                  R"("timestamp":"1747834912345","tokenId":"123456"},"orderType":"FAK","owner":"owner-key"})");
    order.side = Trader::Side::sell;
    EXPECT_EQ(Trader::orderBody(order, "", "FAK")["order"]["side"], "SELL");
}

TEST(ExchangeRules, TheL2SignaturePadsTheSecretAndWritesURLSafeBase64) {
    // 43, 42 and 44 URL-safe characters: one, two and no "=" added before decoding.
    const std::string secret44 = "ZmFrZSBleGNoYW5nZSBrZXkg-__-P78AAQ==";
    for (const std::string& secret : {secret44.substr(0, 34), std::string("-_8"), std::string("-_"),
                                      std::string("ZmFrZQ"), secret44}) {
        SCOPED_TRACE(secret);
        const auto signature = Trader::l2Signature(secret, "1747834912", "GET", "/balance-allowance", "");
        ASSERT_TRUE(signature);
        EXPECT_EQ(signature->size(), 44u);
        EXPECT_EQ(signature->find_first_of("+/"), std::string::npos);
        EXPECT_EQ(signature->back(), '=');
        EXPECT_EQ(Trader::l2Signature(secret, "1747834912", "GET", "/balance-allowance", ""), signature);
    }
    EXPECT_NE(Trader::l2Signature("ZmFrZQ", "1", "GET", "/a", ""), Trader::l2Signature("ZmFrZQ", "2", "GET", "/a", ""));
    // Padding that was already there reads the same as padding added.
    EXPECT_EQ(Trader::l2Signature("ZmFrZQ", "1", "GET", "/a", ""), Trader::l2Signature("ZmFrZQ==", "1", "GET", "/a", ""));
    for (const std::string& damaged : {std::string("ab cd"), std::string("ab.d"), std::string("abcde"),
                                       std::string("a=bc"), std::string("YQ===")}) {
        SCOPED_TRACE(damaged);
        EXPECT_EQ(Trader::l2Signature(damaged, "1", "GET", "/a", ""), std::nullopt);
    }
}

TEST(ExchangeRules, AReplysErrorTextComesFromItsFieldsOrItsFirstBytes) {
    EXPECT_EQ(Trader::message(R"({"error":"not enough balance","errorMsg":"other"})"), "not enough balance");
    EXPECT_EQ(Trader::message(R"({"error":404,"errorMsg":"order rejected"})"), "order rejected");
    EXPECT_EQ(Trader::message(R"({"detail":"x"})"), R"({"detail":"x"})");
    EXPECT_EQ(Trader::message(""), "");
    const std::string page = "<html>" + std::string(994, 'x');
    EXPECT_EQ(Trader::message(page), page.substr(0, 300));
    // A character cut at the 300th byte is replaced, not left broken.
    const std::string accented = std::string(299, 'a') + "é and more";
    EXPECT_EQ(Trader::message(accented), std::string(299, 'a') + "\xEF\xBF\xBD");
}

TEST(ExchangeRules, RecordsAndErrorsCarryTheirTexts) {
    const OrderResult result{true, "0xabc", "matched", "", "10", "18.1818"};
    EXPECT_EQ(orderResultFromJson(JsonDocument(toJson(result))), result);
    EXPECT_EQ(testing::decodeFailure([] { orderResultFromJson(json::parse(R"({"success":true})")); })->path(),
              "orderID");

    EXPECT_STREQ(TradingError::badAddress("0x12").what(), "Invalid address: 0x12");
    EXPECT_STREQ(TradingError::badNumber("uint256").what(), "Invalid number: uint256");
    EXPECT_STREQ(TradingError::notConfigured("Connect first.").what(), "Connect first.");
    EXPECT_STREQ(TradingError::exchange("HTTP 500: down").what(), "Polymarket said: HTTP 500: down");
    EXPECT_STREQ(TradingError::blocked("Not here.").what(), "Not here.");
    EXPECT_NE(TradingError::exchange("a"), TradingError::blocked("a"));

    EXPECT_STREQ(label(SignatureType::eoa), "Wallet key (EOA)");
    EXPECT_STREQ(label(SignatureType::depositWallet), "Deposit wallet (new accounts)");
    EXPECT_EQ(signatureType(2), SignatureType::gnosisSafe);
    EXPECT_EQ(signatureType(4), std::nullopt);
    EXPECT_EQ(signatureType(-1), std::nullopt);
    EXPECT_EQ(Trader::side(1), Trader::Side::sell);
    EXPECT_EQ(Trader::side(2), std::nullopt);
}

}  // namespace
}  // namespace ondrika
