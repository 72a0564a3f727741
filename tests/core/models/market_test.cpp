#include <gtest/gtest.h>

#include <cmath>
#include <unordered_set>

#include "core/models/market.h"
#include "core/util/dates.h"

namespace ondrika {
namespace {

Market makeMarket() {
    Market market;
    market.venue = Venue::polymarket;
    market.venueID = "12345";
    market.question = "Will it rain?";
    market.details = "Resolves Yes if it rains.";
    market.outcomes = {{"Yes", 0.4, "111"}, {"No", 0.6, "222"}};
    market.volumeTotal = 1000;
    market.volume24h = 50;
    market.liquidity = 300;
    return market;
}

Market fullMarket() {
    Market market = makeMarket();
    market.conditionID = "0xabc";
    market.slug = "will-it-rain";
    market.category = "Weather";
    market.bestBid = 0.39;
    market.bestAsk = 0.41;
    market.priceChange24h = -0.02;
    market.endDate = *DateParsing::parse("2026-12-31T12:00:00Z");
    market.imageURL = "https://example.org/rain.png";
    market.takerFeeRate = 0.02;
    market.eventTitle = "Weather";
    market.groupLabel = "Rain";
    market.eventSlug = "weather";
    market.exclusive = true;
    market.exhaustive = false;
    market.league = "nba";
    market.gameStartTime = *DateParsing::parse("2026-12-30T01:00:00Z");
    market.gameStatus = GameStatus::live;
    return market;
}

TEST(Venue, RawValuesAreExactAndCaseSensitive) {
    EXPECT_EQ(VenueInfo::fromRaw("polymarketus"), Venue::polymarketUS);
    EXPECT_EQ(VenueInfo::fromRaw("polymarketUS"), std::nullopt);
    EXPECT_EQ(VenueInfo::fromRaw("Polymarket"), std::nullopt);
    EXPECT_STREQ(VenueInfo::displayName(Venue::polymarketUS), "Polymarket US");
    EXPECT_STREQ(VenueInfo::displayName(Venue::other), "Other venue");
    EXPECT_EQ(std::size(VenueInfo::live), 3u);
    EXPECT_EQ(GameStatusInfo::fromRaw("ended"), GameStatus::ended);
    EXPECT_EQ(GameStatusInfo::fromRaw("Ended"), std::nullopt);
}

TEST(Market, DerivedValuesFollowTheFields) {
    Market market = makeMarket();
    EXPECT_EQ(market.id(), "polymarket:12345");
    EXPECT_TRUE(market.isBinary());
    EXPECT_DOUBLE_EQ(market.leadPrice(), 0.4);

    market.outcomes.clear();
    EXPECT_EQ(market.leadPrice(), 0);
    EXPECT_FALSE(market.isBinary());
    market.outcomes = {{"A", 0.7, std::nullopt}};
    EXPECT_DOUBLE_EQ(market.leadPrice(), 0.7);
    EXPECT_FALSE(market.isBinary());
    market.outcomes = {{"A", 0.2, {}}, {"B", 0.3, {}}, {"C", 0.5, {}}};
    EXPECT_FALSE(market.isBinary());

    EXPECT_EQ(Outcome({"Yes", 0.5, std::nullopt}).id(), "Yes");
    EXPECT_EQ(Outcome({"Yes", 0.5, "tok"}).id(), "tok");
}

TEST(Market, SpreadNeedsAnOrderedBidAndAsk) {
    struct Case {
        const char* name;
        std::optional<double> bid, ask;
        std::optional<double> spread;
    };
    const Case cases[] = {
        {"ordinary", 0.45, 0.48, 0.03},
        {"equal", 0.5, 0.5, 0.0},
        {"crossed", 0.5, 0.4, std::nullopt},
        {"no bid", std::nullopt, 0.4, std::nullopt},
        {"no ask", 0.4, std::nullopt, std::nullopt},
        {"not a number", std::nan(""), 0.4, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Market market = makeMarket();
        market.bestBid = c.bid;
        market.bestAsk = c.ask;
        const auto spread = market.spread();
        ASSERT_EQ(spread.has_value(), c.spread.has_value());
        if (spread) {
            EXPECT_NEAR(*spread, *c.spread, 1e-12);
        }
    }
}

TEST(Market, TimeToResolutionCountsFromTheGivenTime) {
    Market market = makeMarket();
    const TimePoint now = *DateParsing::parse("2026-06-01T12:00:00Z");
    EXPECT_EQ(market.timeToResolution(now), std::nullopt);
    market.endDate = now + std::chrono::hours(1);
    EXPECT_DOUBLE_EQ(*market.timeToResolution(now), 3600);
    market.endDate = now - std::chrono::hours(1);
    EXPECT_DOUBLE_EQ(*market.timeToResolution(now), -3600);
}

TEST(Market, WebLinksByVenue) {
    Endpoints web;
    web.polymarketWeb = "https://pm.example";
    web.kalshiWeb = "https://kalshi.example";
    web.polymarketUSWeb = "https://us.example";

    Market kalshi = makeMarket();
    kalshi.venue = Venue::kalshi;
    kalshi.venueID = "KXFED-26DEC-T4.25";
    EXPECT_EQ(kalshi.id(), "kalshi:KXFED-26DEC-T4.25");
    EXPECT_EQ(kalshi.webURL(web), "https://kalshi.example/markets/kxfed-26dec-t4.25");
    kalshi.venueID = "ABC/../../x?y=1";
    EXPECT_EQ(kalshi.webURL(web), std::nullopt) << "a ticker must not bend the link's path or query";

    Market polymarket = makeMarket();
    EXPECT_EQ(polymarket.webURL(web), std::nullopt);
    polymarket.slug = "will-it-rain";
    EXPECT_EQ(polymarket.webURL(web), "https://pm.example/market/will-it-rain");
    polymarket.slug = "";
    EXPECT_EQ(polymarket.webURL(web), "https://pm.example/market/");
    polymarket.slug = "a b/../c?d";
    EXPECT_EQ(polymarket.webURL(web), "https://pm.example/market/a%20b%2F..%2Fc%3Fd")
        << "a slug is one path segment: it can neither be refused by the parser nor bend the path";

    Market us = makeMarket();
    us.venue = Venue::polymarketUS;
    us.question = "Will the Fed cut rates in March?";
    EXPECT_EQ(us.webURL(web), "https://us.example/search?q=fed%20cut%20rates%20march");
    us.eventSlug = "fed-march";
    EXPECT_EQ(us.webURL(web), "https://us.example/event/fed-march");

    Market other = makeMarket();
    other.venue = Venue::other;
    other.slug = "x";
    EXPECT_EQ(other.webURL(web), std::nullopt);
}

TEST(MarketJson, RoundTripsEveryField) {
    const Market market = fullMarket();
    const Json written = toJson(market);
    EXPECT_EQ(written.size(), 25u);
    EXPECT_EQ(written["endDate"], "2026-12-31T12:00:00Z");
    EXPECT_EQ(written["gameStatus"], "live");
    EXPECT_EQ(marketFromJson(json::parse(written.dump())), market);
}

TEST(MarketJson, MinimalMarketWritesOnlyTheRequiredKeys) {
    const Market market = makeMarket();
    const Json written = toJson(market);
    EXPECT_EQ(written.size(), 8u);
    for (const char* key : {"venue", "venueID", "question", "details", "outcomes", "volumeTotal", "volume24h",
                            "liquidity"}) {
        EXPECT_TRUE(written.contains(key)) << key;
    }
    EXPECT_EQ(marketFromJson(JsonDocument(written)), market);
}

TEST(MarketJson, DatesLoseTheirFractionOnWriting) {
    Market market = makeMarket();
    market.endDate = *DateParsing::parse("2026-12-31T12:00:00.750Z");
    const Market back = marketFromJson(JsonDocument(toJson(market)));
    EXPECT_EQ(back.endDate, DateParsing::parse("2026-12-31T12:00:00Z"));
}

TEST(MarketJson, StrictReadingNamesWhatIsWrong) {
    struct Case {
        const char* name;
        std::function<void(Json&)> damage;
        const char* path;
    };
    const Case cases[] = {
        {"missing liquidity", [](Json& j) { j.erase("liquidity"); }, "liquidity"},
        {"null question", [](Json& j) { j["question"] = nullptr; }, "question"},
        {"volume as text", [](Json& j) { j["volumeTotal"] = "1000"; }, "volumeTotal"},
        {"venue in the wrong case", [](Json& j) { j["venue"] = "polymarketUS"; }, "venue"},
        {"unknown game state", [](Json& j) { j["gameStatus"] = "halftime"; }, "gameStatus"},
        {"outcome without price", [](Json& j) { j["outcomes"][1].erase("price"); }, "outcomes[1].price"},
        {"boolean flag as text", [](Json& j) { j["exclusive"] = "true"; }, "exclusive"},
        {"date with a fraction", [](Json& j) { j["endDate"] = "2026-12-31T12:00:00.5Z"; }, "endDate"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json object = toJson(fullMarket());
        c.damage(object);
        try {
            marketFromJson(JsonDocument(object));
            ADD_FAILURE() << "decoded";
        } catch (const DecodeError& error) {
            EXPECT_EQ(error.path(), c.path);
        }
    }
}

TEST(MarketJson, AbsentAndUnknownKeysAreAccepted) {
    Json object = toJson(makeMarket());
    object["slug"] = nullptr;
    object["somethingElse"] = 42;
    object["outcomes"][0]["tokenID"] = nullptr;
    const Market market = marketFromJson(JsonDocument(object));
    EXPECT_EQ(market.slug, std::nullopt);
    EXPECT_EQ(market.outcomes[0].tokenID, std::nullopt);
}

TEST(MarketJson, NonFiniteNumbersAreRefused) {
    Market market = makeMarket();
    market.bestBid = std::numeric_limits<double>::infinity();
    EXPECT_THROW(toJson(market), EncodeError);
    market = makeMarket();
    market.outcomes[0].price = std::nan("");
    EXPECT_THROW(toJson(market), EncodeError);
}

TEST(Market, EqualityAndHashingCoverEveryField) {
    Market a = fullMarket();
    Market b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(hashValue(a), hashValue(b));
    b.volume24h += 1;
    EXPECT_EQ(a.id(), b.id());
    EXPECT_NE(a, b);

    Market zero = makeMarket();
    Market negativeZero = zero;
    zero.priceChange24h = 0.0;
    negativeZero.priceChange24h = -0.0;
    EXPECT_EQ(zero, negativeZero);
    EXPECT_EQ(hashValue(zero), hashValue(negativeZero));

    std::unordered_set<Market> set{a, b, a};
    EXPECT_EQ(set.size(), 2u);
}

}  // namespace
}  // namespace ondrika
