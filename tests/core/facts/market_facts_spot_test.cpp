#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/facts/market_facts_gatherer.h"
#include "core/facts/vol_estimate.h"
#include "core/util/dates.h"
#include "support/fake_spot_exchanges.h"
#include "support/fakes.h"
#include "support/time_at.h"

namespace ondrika {
namespace {

using testing::FakeClock;
using testing::FakeReply;
using testing::FakeSpotExchanges;
using testing::at;

const std::string kCoinbaseSpot = "/v2/prices/BTC-USD/spot";
const std::string kCoinbaseCandles = "/api/v3/brokerage/market/products/BTC-USD/candles";

Market coinMarket(const std::string& question, const std::string& details = "",
                  std::vector<std::string> outcomes = {"Yes", "No"},
                  std::optional<TimePoint> endDate = at("2026-12-31T00:00:00Z")) {
    Market market;
    market.venue = Venue::other;
    market.venueID = "m1";
    market.question = question;
    market.details = details;
    for (const auto& name : outcomes) market.outcomes.push_back({name, 0.5, std::nullopt});
    market.endDate = endDate;
    return market;
}

// Hourly closes that swing between two levels: volatile enough that mixing in others shows.
std::vector<double> swinging(std::size_t count, double low, double high) {
    std::vector<double> closes;
    for (std::size_t i = 0; i < count; ++i) closes.push_back(i % 2 ? high : low);
    return closes;
}

class SpotPriceTest : public ::testing::Test {
protected:
    // Half a second past a whole second: the candle pages count from the whole second.
    FakeClock clock{at("2026-03-01T12:00:00Z") + std::chrono::milliseconds(500)};
    FakeSpotExchanges exchanges;
    const TimePoint now = at("2026-03-01T12:00:00Z");
    const std::int64_t nowSeconds = 1772366400;  // 2026-03-01T12:00:00Z

    MarketFactsGatherer gatherer() const { return MarketFactsGatherer(exchanges.http(), exchanges.endpoints(), clock); }
};

TEST_F(SpotPriceTest, CoinbaseIsTheSourceUnlessTheRulesNameBinance) {
    // 800 candles on the exchange, the newest starting now. The three pages, ends included, reach
    // 721 of them; only the newest 720 count, so none of the wild old ones.
    std::vector<double> closes = swinging(80, 10, 1000);
    const auto recent = swinging(720, 99000, 101000);
    closes.insert(closes.end(), recent.begin(), recent.end());
    exchanges.setCoinbasePrice("BTC", "100000.00");
    exchanges.setCoinbaseCloses("BTC", closes, nowSeconds);

    const auto spot = gatherer().spot(coinMarket("Will BTC reach $150,000 by December 31, 2026?"), now);

    ASSERT_TRUE(spot);
    EXPECT_EQ(spot->asset, "BTC");
    EXPECT_EQ(spot->name, "Bitcoin");
    EXPECT_EQ(spot->price, 100000);
    EXPECT_EQ(spot->source, "Coinbase");
    EXPECT_EQ(spot->at, now);
    EXPECT_EQ(spot->wanted, std::nullopt);
    EXPECT_EQ(spot->strike, 150000);
    const auto vol = VolEstimate::volatility(recent);
    ASSERT_TRUE(vol);
    ASSERT_TRUE(spot->volatility);
    EXPECT_DOUBLE_EQ(*spot->volatility, *vol);
    EXPECT_EQ(spot->volatilityDays, 30);
    // 2026-03-01T12:00Z to 2026-12-31T00:00Z: 304.5 days.
    const auto expected = VolEstimate::chance(VolEstimate::Kind::touch, 100000, 150000, *vol, 304.5 / 365);
    ASSERT_TRUE(spot->roughYes);
    EXPECT_DOUBLE_EQ(*spot->roughYes, *expected);
    EXPECT_EQ(spot->roughKind, "touch");

    EXPECT_EQ(exchanges.binance().requestCount(), 0u);
    EXPECT_EQ(exchanges.coinbase().requests(kCoinbaseSpot).size(), 1u);
    const auto pages = exchanges.coinbase().requests(kCoinbaseCandles);
    ASSERT_EQ(pages.size(), 3u);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(i);
        const std::int64_t end = nowSeconds - static_cast<std::int64_t>(i) * 864000;
        EXPECT_EQ(pages[i].queryValue("granularity"), "ONE_HOUR");
        EXPECT_EQ(pages[i].queryValue("end"), std::to_string(end));
        EXPECT_EQ(pages[i].queryValue("start"), std::to_string(end - 864000));
    }
}

TEST_F(SpotPriceTest, RulesNamingBinanceReadBinanceFirst) {
    const auto closes = swinging(100, 96000, 98000);
    exchanges.setBinancePrice("ETH", "3000.50000000");
    exchanges.setBinanceCloses("ETH", closes);
    exchanges.setCoinbasePrice("ETH", "2999.00");

    const auto spot = gatherer().spot(
        coinMarket("Will ETH close above $3,500 on Friday?", "Resolves by the BINANCE ETH/USDT 1m candle."), now);

    ASSERT_TRUE(spot);
    EXPECT_EQ(spot->price, 3000.5);
    EXPECT_EQ(spot->source, "Binance ETH/USDT");
    EXPECT_EQ(spot->wanted, std::nullopt);
    EXPECT_EQ(spot->volatility, VolEstimate::volatility(closes));
    EXPECT_EQ(spot->volatilityDays, 4) << "100 closes are 4.17 days";
    EXPECT_EQ(spot->roughKind, "close");
    EXPECT_EQ(exchanges.coinbase().requestCount(), 0u);
    const auto price = exchanges.binance().requests("/api/v3/ticker/price");
    ASSERT_EQ(price.size(), 1u);
    EXPECT_EQ(price[0].queryValue("symbol"), "ETHUSDT");
    const auto klines = exchanges.binance().requests("/api/v3/klines");
    ASSERT_EQ(klines.size(), 1u);
    EXPECT_EQ(klines[0].queryValue("symbol"), "ETHUSDT");
    EXPECT_EQ(klines[0].queryValue("interval"), "1h");
    EXPECT_EQ(klines[0].queryValue("limit"), "720");
}

TEST_F(SpotPriceTest, WithoutABinancePriceCoinbaseStandsInAndBinanceIsWanted) {
    exchanges.setCoinbasePrice("BTC", "64000.12");
    exchanges.setCoinbaseCloses("BTC", swinging(48, 63000, 65000), nowSeconds - 3600);
    // The exchange refuses the symbol (400, not tried again); a 503 is tried three times.
    struct Case {
        const char* name;
        std::optional<FakeReply> reply;
        std::size_t binanceRequests;
    };
    const Case cases[] = {
        {"unknown symbol", std::nullopt, 1},
        {"server failing", FakeReply::json(R"({"code":-1003,"msg":"busy"})", 503), 3},
        {"price of zero", FakeReply::json(R"({"symbol":"BTCUSDT","price":"0.00000000"})"), 1},
        {"price not a number", FakeReply::json(R"({"symbol":"BTCUSDT","price":"n/a"})"), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        exchanges.binance().resetRecords();
        exchanges.coinbase().resetRecords();
        if (c.reply) {
            for (std::size_t i = 0; i < c.binanceRequests; ++i) exchanges.binance().enqueue("/api/v3/ticker/price", *c.reply);
        }
        const auto spot = gatherer().spot(coinMarket("Will Bitcoin hit $70k?", "Source: Binance BTC/USDT"), now);
        ASSERT_TRUE(spot);
        EXPECT_EQ(spot->price, 64000.12);
        EXPECT_EQ(spot->source, "Coinbase");
        EXPECT_EQ(spot->wanted, "Binance");
        EXPECT_EQ(spot->volatilityDays, 2);
        EXPECT_EQ(exchanges.binance().requests("/api/v3/ticker/price").size(), c.binanceRequests);
        EXPECT_EQ(exchanges.binance().requests("/api/v3/klines").size(), 0u);
    }
}

TEST_F(SpotPriceTest, EmptyBinanceCandlesFallBackToCoinbaseClosesKeepingTheBinanceSource) {
    const auto closes = swinging(30, 1.9, 2.1);
    exchanges.setBinancePrice("XRP", "2.0");
    exchanges.setBinanceCloses("XRP", {});
    exchanges.setCoinbaseCloses("XRP", closes, nowSeconds - 3600);

    const auto spot = gatherer().spot(coinMarket("Will XRP reach $3 by June 30?", "per Binance"), now);

    ASSERT_TRUE(spot);
    EXPECT_EQ(spot->source, "Binance XRP/USDT");
    EXPECT_EQ(spot->wanted, std::nullopt);
    EXPECT_EQ(spot->strike, 3) << "the 30 of June 30 is a day, not the strike";
    EXPECT_EQ(spot->volatility, VolEstimate::volatility(closes));
    EXPECT_EQ(spot->volatilityDays, 1);
    EXPECT_TRUE(spot->roughYes);
    EXPECT_EQ(exchanges.coinbase().requests("/v2/prices/XRP-USD/spot").size(), 0u);
}

TEST_F(SpotPriceTest, AMarketAboutNoCoinSendsNothing) {
    exchanges.setCoinbasePrice("BTC", "64000");
    for (const char* question : {"Will the Fed cut rates?", "Will an Ethereum ETF be approved?", ""}) {
        SCOPED_TRACE(question);
        EXPECT_EQ(gatherer().spot(coinMarket(question, "Binance"), now), std::nullopt);
    }
    EXPECT_EQ(exchanges.requestCount(), 0u);
}

TEST_F(SpotPriceTest, AnUnreadableCoinbasePriceGivesNoSpot) {
    const FakeReply replies[] = {
        FakeReply::json(R"({"data":{"amount":"0","base":"BTC","currency":"USD"}})"),
        FakeReply::json(R"({"data":{"amount":"-3.5","base":"BTC","currency":"USD"}})"),
        FakeReply::json(R"({"data":{"amount":"","base":"BTC","currency":"USD"}})"),
        FakeReply::json(R"({"data":{"amount":null}})"),
        FakeReply::json(R"({"data":"64000"})"),
        FakeReply::json(R"({"amount":"64000"})"),
        FakeReply::json(R"([{"data":{"amount":"64000"}}])"),
        FakeReply::json(R"({"data":{"amount":"64000")"),
        FakeReply::html("<html>Just a moment...</html>"),
        FakeReply::json(R"({"errors":[{"id":"not_found"}]})", 404),
    };
    for (const auto& reply : replies) {
        SCOPED_TRACE(reply.body);
        exchanges.coinbase().enqueue(kCoinbaseSpot, reply);
        EXPECT_EQ(gatherer().spot(coinMarket("Will Bitcoin hit $70k?"), now), std::nullopt);
    }
    exchanges.coinbase().resetRecords();
    for (int i = 0; i < 3; ++i) exchanges.coinbase().enqueue(kCoinbaseSpot, FakeReply::text("down", 502));
    EXPECT_EQ(gatherer().spot(coinMarket("Will Bitcoin hit $70k?"), now), std::nullopt);
    EXPECT_EQ(exchanges.coinbase().requests(kCoinbaseSpot).size(), 3u) << "a 502 is tried three times";
    EXPECT_EQ(exchanges.coinbase().requests(kCoinbaseCandles).size(), 0u) << "no price, no candles";
}

TEST_F(SpotPriceTest, TheRoughChanceNeedsAYesNoQuestionAboutOnePlausibleLine) {
    exchanges.setCoinbasePrice("BTC", "100000");
    exchanges.setCoinbaseCloses("BTC", swinging(200, 99000, 101000), nowSeconds - 3600);
    struct Case {
        const char* name;
        Market market;
        std::optional<double> strike;
        bool rough;
        const char* kind;
    };
    const Case cases[] = {
        {"a touch question", coinMarket("Will Bitcoin hit $120k in 2026?"), 120000, true, "touch"},
        {"a close question", coinMarket("Will Bitcoin be above $120k on Dec 31?"), 120000, true, "close"},
        {"a below question", coinMarket("Will Bitcoin close under $90k?"), 90000, true, "close"},
        {"the first outcome is Up", coinMarket("Will Bitcoin hit $120k?", "", {"Up", "Down"}), 120000, false, nullptr},
        {"three outcomes", coinMarket("Will Bitcoin hit $120k?", "", {"Yes", "No", "Void"}), 120000, false, nullptr},
        {"no end date", coinMarket("Will Bitcoin hit $120k?", "", {"Yes", "No"}, std::nullopt), 120000, false, nullptr},
        {"ended already", coinMarket("Will Bitcoin hit $120k?", "", {"Yes", "No"}, at("2026-02-01T00:00:00Z")),
         120000, false, nullptr},
        {"two plausible lines", coinMarket("Will Bitcoin hit $120k or $130k?"), 130000, false, nullptr},
        {"one plausible line beside an implausible one", coinMarket("Will Bitcoin hit $120k in 1 move?"), 120000,
         true, "touch"},
        {"a strike far below the price", coinMarket("Will Bitcoin hit $5?"), std::nullopt, false,
         nullptr},
        {"a strike twenty times the price is not plausible", coinMarket("Will Bitcoin hit $2m?"), std::nullopt, false,
         nullptr},
        {"a range asks no kind", coinMarket("Will Bitcoin be between $95k and $105k?"), 105000, false, nullptr},
        {"up or down has no strike", coinMarket("Bitcoin up or down today?"), std::nullopt, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto spot = gatherer().spot(c.market, now);
        ASSERT_TRUE(spot);
        EXPECT_EQ(spot->strike, c.strike);
        EXPECT_TRUE(spot->volatility);
        EXPECT_EQ(spot->roughYes.has_value(), c.rough);
        EXPECT_EQ(spot->roughKind, c.kind ? std::optional<std::string>(c.kind) : std::nullopt);
        if (spot->roughYes) {
            EXPECT_GT(*spot->roughYes, 0);
            EXPECT_LT(*spot->roughYes, 1);
        }
    }
}

TEST_F(SpotPriceTest, MisshapenCandlesGiveNoVolatilityButKeepThePrice) {
    exchanges.setCoinbasePrice("BTC", "100000");
    const FakeReply replies[] = {
        FakeReply::json(R"({"candles":{}})"),
        FakeReply::json(R"({"candles":[1,2,3]})"),
        FakeReply::json(R"([])"),
        FakeReply::json(R"({"error":"unauthorized"})", 401),
        FakeReply::html("<html></html>"),
    };
    for (const auto& reply : replies) {
        SCOPED_TRACE(reply.body);
        exchanges.coinbase().resetRecords();
        exchanges.coinbase().enqueue(kCoinbaseCandles, reply);
        const auto spot = gatherer().spot(coinMarket("Will Bitcoin hit $120k?"), now);
        ASSERT_TRUE(spot);
        EXPECT_EQ(spot->price, 100000);
        EXPECT_EQ(spot->volatility, std::nullopt);
        EXPECT_EQ(spot->volatilityDays, std::nullopt);
        EXPECT_EQ(spot->roughYes, std::nullopt);
        EXPECT_EQ(exchanges.coinbase().requests(kCoinbaseCandles).size(), 1u) << "a bad page ends the reading";
    }
}

TEST_F(SpotPriceTest, CoinbasePagesJoinByStartTimeTheOlderPageWinningATie) {
    const auto page = [](std::initializer_list<std::pair<const char*, const char*>> candles) {
        Json list = Json::array();
        for (const auto& [start, close] : candles) list.push_back({{"start", start}, {"close", close}, {"low", "1"}});
        return FakeReply::json(Json{{"candles", list}}.dump());
    };
    exchanges.coinbase().enqueue(kCoinbaseCandles, page({{"7200", "3"}, {"3600", "2"}}));
    exchanges.coinbase().enqueue(kCoinbaseCandles,
                                 page({{"3600", "20"}, {"0", "1"}, {"bad", "5"}, {"-3600", "x"}}));
    exchanges.coinbase().enqueue(kCoinbaseCandles, FakeReply::json(R"({"candles":null})"));
    EXPECT_EQ(gatherer().coinbaseHourly("BTC"), (std::vector<double>{1, 20, 3}));
    EXPECT_EQ(exchanges.coinbase().requests(kCoinbaseCandles).size(), 3u);

    exchanges.coinbase().resetRecords();
    exchanges.coinbase().enqueue(kCoinbaseCandles, page({{"3600", "2"}}));
    exchanges.coinbase().enqueue(kCoinbaseCandles, FakeReply::text("gone", 404));
    EXPECT_EQ(gatherer().coinbaseHourly("BTC"), (std::vector<double>{2})) << "a failed page keeps what came before";
    EXPECT_EQ(exchanges.coinbase().requests(kCoinbaseCandles).size(), 2u);
}

TEST_F(SpotPriceTest, BinanceCandlesSkipShortRowsAndUnreadableCloses) {
    exchanges.binance().enqueue("/api/v3/klines", FakeReply::json(R"([
        [1767225600000, "1.0", "1.1", "0.9", "1.05", "10"],
        [1767229200000, "1.0", "1.1", "0.9"],
        [1767232800000, "1.0", "1.1", "0.9", "n/a", "10"],
        [1767236400000, "1.0", "1.1", "0.9", 1.5, "10"],
        "row",
        [1767240000000, "1.0", "1.1", "0.9", "2.25", "10", 1767243599999, "5", 42, "1", "2", "0"]
    ])"));
    EXPECT_EQ(gatherer().binanceHourly("DOGE"), (std::vector<double>{1.05, 1.5, 2.25}));
    for (const char* body : {"{}", R"({"code":-1121,"msg":"Invalid symbol."})", "not json"}) {
        SCOPED_TRACE(body);
        exchanges.binance().enqueue("/api/v3/klines", FakeReply::json(body));
        EXPECT_TRUE(gatherer().binanceHourly("DOGE").empty());
    }
}

TEST_F(SpotPriceTest, CancellingStopsTheReads) {
    exchanges.setCoinbasePrice("BTC", "100000");
    CancelToken cancel;
    cancel.cancel();
    EXPECT_THROW(gatherer().spot(coinMarket("Will Bitcoin hit $120k?"), now, cancel), Cancelled);
    EXPECT_EQ(exchanges.requestCount(), 0u);
}

}  // namespace
}  // namespace ondrika
