#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/venues/polymarket_client.h"
#include "support/decode_failure.h"
#include "support/fake_polymarket.h"
#include "support/fixtures.h"

namespace ondrika {
namespace {

using testing::fakeMarket;
using testing::FakePolymarket;
using testing::FakeReply;
using Items = std::vector<std::pair<std::string, std::string>>;

std::vector<Json> catalogue(int count, const std::string& prefix = "Market") {
    std::vector<Json> markets;
    for (int i = 0; i < count; ++i) {
        markets.push_back(fakeMarket(std::to_string(i), prefix + " number " + std::to_string(i)));
    }
    return markets;
}

Items listingQuery(const std::string& limit, const std::string& offset, const std::string& order,
                   const std::string& ascending) {
    // In name order, as the HTTP client sends them.
    return {{"active", "true"},  {"archived", "false"}, {"ascending", ascending}, {"closed", "false"},
            {"include_tag", "true"}, {"limit", limit}, {"offset", offset}, {"order", order}};
}

TEST(PolymarketMarkets, ListingReadsPagesOfAHundredOneAfterAnother) {
    FakePolymarket venue;
    venue.setMarkets(catalogue(400));
    const auto markets = venue.client().markets(250, 0, PolymarketClient::MarketOrder::volume24h);

    ASSERT_EQ(markets.size(), 250u);
    EXPECT_EQ(markets.front().venueID, "0");
    EXPECT_EQ(markets.back().venueID, "249");
    const auto requests = venue.server().requests("/markets");
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].query, listingQuery("100", "0", "volume24hr", "false"));
    EXPECT_EQ(requests[1].query, listingQuery("100", "100", "volume24hr", "false"));
    EXPECT_EQ(requests[2].query, listingQuery("50", "200", "volume24hr", "false"));
    EXPECT_EQ(venue.server().peakConcurrency(), 1);
}

TEST(PolymarketMarkets, ListingStopsWhenTheVenueSendsFewerRecordsThanAsked) {
    struct Case {
        const char* name;
        std::vector<Json> markets;
        int limit;
        int offset;
        std::size_t returned;
        std::size_t dropped;
        std::vector<std::string> offsetsSent;
        std::vector<std::string> limitsSent;
    };
    auto withOneUnmappable = catalogue(150);
    withOneUnmappable[40]["outcomes"] = "[]";
    auto fullWithOneUnmappable = catalogue(400);
    fullWithOneUnmappable[40]["outcomes"] = "[]";
    const Case cases[] = {
        {"a record that does not map is dropped, counted, and the pages go on", withOneUnmappable, 300, 0, 149, 1,
         {"0", "100"}, {"100", "100"}},
        {"the dropped record's place is asked for again", fullWithOneUnmappable, 300, 0, 300, 1,
         {"0", "100", "200", "300"}, {"100", "100", "100", "1"}},
        {"the venue has fewer markets than asked", catalogue(130), 300, 0, 130, 0, {"0", "100"}, {"100", "100"}},
        {"the caller's offset starts the pages", catalogue(250), 120, 30, 120, 0, {"30", "130"}, {"100", "20"}},
        {"an exact multiple reads no extra page", catalogue(250), 200, 0, 200, 0, {"0", "100"}, {"100", "100"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakePolymarket venue;
        venue.setMarkets(c.markets);
        const auto listing = venue.client().listing(c.limit, c.offset, PolymarketClient::MarketOrder::volume24h);
        EXPECT_EQ(listing.markets.size(), c.returned);
        EXPECT_EQ(listing.dropped, c.dropped);
        std::vector<std::string> offsets, limits;
        for (const auto& request : venue.server().requests("/markets")) {
            offsets.push_back(*request.queryValue("offset"));
            limits.push_back(*request.queryValue("limit"));
        }
        EXPECT_EQ(offsets, c.offsetsSent);
        EXPECT_EQ(limits, c.limitsSent);
    }
}

TEST(PolymarketMarkets, OrderSendsItsRawValueAndDirection) {
    struct Case {
        PolymarketClient::MarketOrder order;
        const char* raw;
        const char* ascending;
    };
    const Case cases[] = {{PolymarketClient::MarketOrder::volume24h, "volume24hr", "false"},
                          {PolymarketClient::MarketOrder::liquidity, "liquidityNum", "false"},
                          {PolymarketClient::MarketOrder::endDate, "endDate", "true"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        FakePolymarket venue;
        venue.setMarkets(catalogue(3));
        venue.client().markets(10, 0, c.order);
        const auto requests = venue.server().requests("/markets");
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].query, listingQuery("10", "0", c.raw, c.ascending));
        EXPECT_EQ(PolymarketClient::marketOrder(c.raw), c.order);
    }
    EXPECT_FALSE(PolymarketClient::marketOrder("volume"));
}

TEST(PolymarketMarkets, NoLimitSendsNothing) {
    for (const int limit : {0, -5}) {
        for (const auto& search : {std::optional<std::string>(), std::optional<std::string>("bitcoin")}) {
            SCOPED_TRACE(limit);
            FakePolymarket venue;
            venue.setMarkets(catalogue(3));
            EXPECT_TRUE(venue.client().markets(limit, 0, PolymarketClient::MarketOrder::volume24h, search).empty());
            EXPECT_EQ(venue.server().requestCount(), 0u);
        }
    }
}

TEST(PolymarketMarkets, SearchRanksTheCollectedMarketsWithoutTellingTheVenue) {
    FakePolymarket venue;
    auto markets = catalogue(30, "Will bitcoin reach level");
    markets.push_back(fakeMarket("btc", "Will Bitcoin hit $100k by March 31?"));
    markets.push_back(fakeMarket("fed", "Fed decision in March?"));
    venue.setMarkets(markets);
    const auto client = venue.client();

    const auto found = client.markets(100, 0, PolymarketClient::MarketOrder::volume24h, std::string("btc 100k march"));
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found.front().venueID, "btc");
    EXPECT_LE(found.size(), 20u);
    EXPECT_EQ(client.markets(100, 0, PolymarketClient::MarketOrder::volume24h, std::string("bitcoin")).size(), 20u);
    EXPECT_TRUE(client.markets(100, 0, PolymarketClient::MarketOrder::volume24h, std::string("zebra")).empty());
    EXPECT_EQ(client.markets(100, 0, PolymarketClient::MarketOrder::volume24h, std::string("")).size(), 32u);
    for (const auto& request : venue.server().requests()) {
        for (const auto& [name, value] : request.query) {
            EXPECT_EQ(value.find("btc"), std::string::npos) << name;
            EXPECT_EQ(value.find("zebra"), std::string::npos) << name;
        }
    }
}

TEST(PolymarketMarkets, ABadRecordOnAnyPageFailsTheCallNamingTheField) {
    FakePolymarket venue;
    auto markets = catalogue(250);
    markets[130].erase("question");
    venue.setMarkets(markets);
    const auto failure =
        testing::decodeFailure([&] { venue.client().markets(250, 0, PolymarketClient::MarketOrder::volume24h); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->path(), "[30].question");
    EXPECT_EQ(venue.server().requests("/markets").size(), 2u);
}

TEST(PolymarketMarkets, RepliesThatAreNotMarketListsFailTheCall) {
    const FakeReply replies[] = {FakeReply::json(R"({"markets": []})"), FakeReply::json("not json"),
                                 FakeReply::json(R"([{"question": "Q", "outcomes": ["Yes","No"]}])")};
    for (const auto& reply : replies) {
        SCOPED_TRACE(reply.body);
        FakePolymarket venue;
        venue.server().enqueue("/markets", reply);
        EXPECT_THROW(venue.client().markets(10, 0, PolymarketClient::MarketOrder::volume24h), DecodeError);
    }
}

TEST(PolymarketMarkets, AnErrorStatusReachesTheCaller) {
    FakePolymarket venue;
    venue.server().enqueue("/markets", FakeReply::json(R"({"error":"gone"})", 404));
    try {
        venue.client().markets(10, 0, PolymarketClient::MarketOrder::volume24h);
        FAIL() << "no error";
    } catch (const HTTPError& error) {
        EXPECT_EQ(error.status(), 404);
    }
}

TEST(PolymarketMarket, SlugLooksUpAnyMarketWithOnlyTheSlug) {
    FakePolymarket venue;
    Json open = fakeMarket("1", "Open market?");
    open["slug"] = "open-market";
    Json closed = fakeMarket("2", "Closed market?", {"Yes", "No"}, {"1", "0"}, {}, true);
    closed["slug"] = "closed-market";
    Json odd = fakeMarket("3", "Odd slug?");
    odd["slug"] = "a&b=c d/é";
    venue.setMarkets({open, closed, odd});
    const auto client = venue.client();

    EXPECT_EQ(client.market("closed-market")->venueID, "2");
    EXPECT_FALSE(client.market("nowhere").has_value());
    // The slug travels percent-encoded: it reaches the venue as one whole value.
    EXPECT_EQ(client.market("a&b=c d/é")->venueID, "3");
    const auto requests = venue.server().requests("/markets");
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].query, (Items{{"slug", "closed-market"}}));
    EXPECT_EQ(requests[2].query, (Items{{"slug", "a&b=c d/é"}}));
}

TEST(PolymarketMarket, AFirstRecordThatDoesNotMapIsNone) {
    FakePolymarket venue;
    Json broken = fakeMarket("1", "Broken?", {"Yes", "No"}, {"0.5"});
    broken["slug"] = "broken";
    venue.setMarkets({broken});
    EXPECT_FALSE(venue.client().market("broken").has_value());
}

// An event of the market-data API holding these markets.
Json fakeEvent(const std::string& slug, std::vector<Json> markets, std::optional<bool> augmented = std::nullopt) {
    Json event = {{"id", "9001"}, {"slug", slug}, {"title", "Event " + slug}, {"markets", std::move(markets)}};
    if (augmented) event["negRiskAugmented"] = *augmented;
    return event;
}

TEST(PolymarketEventMarkets, KeepsTheOpenMarketsOfTheFirstEventInItsOrder) {
    FakePolymarket venue;
    auto noActive = fakeMarket("3", "No active flag");
    noActive.erase("active");
    auto inactive = fakeMarket("4", "Inactive");
    inactive["active"] = false;
    auto unmappable = fakeMarket("5", "No outcomes");
    unmappable["outcomes"] = "[]";
    venue.setEvents({fakeEvent("fed", {fakeMarket("1", "Open"), fakeMarket("2", "Closed", {"Yes", "No"}, {"1", "0"}, {}, true),
                                       noActive, inactive, unmappable, fakeMarket("6", "Last")}),
                     fakeEvent("fed", {fakeMarket("7", "Second event")})});
    const auto markets = venue.client().eventMarkets("fed");
    std::vector<std::string> ids;
    for (const auto& market : markets) ids.push_back(market.venueID);
    EXPECT_EQ(ids, (std::vector<std::string>{"1", "3", "6"}));
    // Markets that name no event take the event's title and slug.
    EXPECT_EQ(markets[0].eventTitle, "Event fed");
    EXPECT_EQ(markets[0].eventSlug, "fed");
    const auto requests = venue.server().requests("/events");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].query, (Items{{"slug", "fed"}}));

    EXPECT_TRUE(venue.client().eventMarkets("unknown").empty());
    venue.setEvents({fakeEvent("bare", {})});
    venue.server().resetRecords();
    EXPECT_TRUE(venue.client().eventMarkets("bare").empty());
}

TEST(PolymarketEventMarkets, CountsTheOpenMarketsThatCouldNotBeRead) {
    FakePolymarket venue;
    auto unmappable = fakeMarket("2", "No outcomes");
    unmappable["outcomes"] = "[]";
    auto closedUnmappable = unmappable;
    closedUnmappable["id"] = "3";
    closedUnmappable["closed"] = true;
    venue.setEvents({fakeEvent("fed", {fakeMarket("1", "Open"), unmappable, closedUnmappable})});
    const auto lookup = venue.client().eventLookup("fed");
    ASSERT_EQ(lookup.markets.size(), 1u);
    EXPECT_EQ(lookup.markets[0].venueID, "1");
    // A closed market is not part of the open event, read or not.
    EXPECT_EQ(lookup.dropped, 1u);
    EXPECT_EQ(venue.client().eventLookup("unknown").dropped, 0u);
}

TEST(PolymarketEventMarkets, AnExclusiveMarketIsCompleteUnlessTheEventIsAugmented) {
    struct Case {
        const char* name;
        std::optional<bool> augmented;
        std::optional<bool> negRisk;
        Json ownEvents;  // the market's own "events", when given
        std::optional<bool> exhaustive;
    };
    const Case cases[] = {
        {"augmented", true, true, nullptr, false},
        {"not augmented", false, true, nullptr, true},
        {"augmentation unknown", std::nullopt, true, nullptr, true},
        {"the event decides over the market's own event", true, true,
         Json::array({{{"slug", "own"}, {"title", "Own"}, {"negRiskAugmented", false}}}), false},
        {"not exclusive keeps what the mapping gave", true, false, nullptr, std::nullopt},
        {"no flag at all", false, std::nullopt, nullptr, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakePolymarket venue;
        auto market = fakeMarket("1", "Who wins?");
        if (c.negRisk) market["negRisk"] = *c.negRisk;
        if (!c.ownEvents.is_null()) market["events"] = c.ownEvents;
        venue.setEvents({fakeEvent("who", {market}, c.augmented)});
        const auto markets = venue.client().eventMarkets("who");
        ASSERT_EQ(markets.size(), 1u);
        EXPECT_EQ(markets[0].exhaustive, c.exhaustive);
        // A market that names its own event keeps that event's title and slug.
        EXPECT_EQ(markets[0].eventSlug, c.ownEvents.is_null() ? "who" : "own");
    }
}

TEST(PolymarketEventMarkets, ABadReplyOrStatusReachesTheCaller) {
    FakePolymarket venue;
    venue.server().enqueue("/events", FakeReply::json(R"([{"slug":"x","markets":[{"id":"1"}]}])"));
    const auto failure = testing::decodeFailure([&] { venue.client().eventMarkets("x"); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->path(), "[0].markets[0].question");
    venue.server().enqueue("/events", FakeReply::json(R"({"error":"not found"})", 404));
    EXPECT_THROW(venue.client().eventMarkets("x"), HTTPError);
}

TEST(PolymarketTrades, QueryItemsFollowTheArguments) {
    struct Case {
        const char* name;
        int limit;
        std::optional<double> minimum;
        std::optional<std::string> wallet;
        std::optional<std::string> condition;
        Items query;
    };
    const Case cases[] = {
        {"zero asks for one", 0, std::nullopt, std::nullopt, std::nullopt, {{"limit", "1"}}},
        {"negative asks for one", -20, std::nullopt, std::nullopt, std::nullopt, {{"limit", "1"}}},
        {"above the cap asks for 500", 1000, std::nullopt, std::nullopt, std::nullopt, {{"limit", "500"}}},
        {"the cap itself", 500, std::nullopt, std::nullopt, std::nullopt, {{"limit", "500"}}},
        {"a minimum adds the cash filter, cut to whole dollars", 100, 999.9, std::nullopt, std::nullopt,
         {{"filterAmount", "999"}, {"filterType", "CASH"}, {"limit", "100"}}},
        {"a whole minimum", 100, 1000.0, std::nullopt, std::nullopt,
         {{"filterAmount", "1000"}, {"filterType", "CASH"}, {"limit", "100"}}},
        {"the lowest minimum the integer range holds", 100, -9223372036854775808.0, std::nullopt, std::nullopt,
         {{"filterAmount", "-9223372036854775808"}, {"filterType", "CASH"}, {"limit", "100"}}},
        {"wallet and market", 50, std::nullopt, std::string("0xAbC"), std::string("0xcond"),
         {{"condition", "0xcond"}, {"limit", "50"}, {"user", "0xAbC"}}},
        {"everything", 100, 1000.0, std::string("0xabc"), std::string("0xcond"),
         {{"condition", "0xcond"}, {"filterAmount", "1000"}, {"filterType", "CASH"}, {"limit", "100"}, {"user", "0xabc"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakePolymarket venue;
        venue.client().trades(c.limit, c.minimum, c.wallet, c.condition);
        const auto requests = venue.server().requests("/v2/trades");
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].query, c.query);
    }
}

TEST(PolymarketTrades, AMinimumOutsideTheIntegerRangeSendsNothing) {
    for (const double minimum : {std::nan(""), std::numeric_limits<double>::infinity(), -1e300, 1e19, 9223372036854775808.0}) {
        SCOPED_TRACE(minimum);
        FakePolymarket venue;
        EXPECT_THROW(venue.client().trades(10, minimum), Error);
        EXPECT_EQ(venue.server().requestCount(), 0u);
    }
}

TEST(PolymarketTrades, TradesKeepReplyOrderAndDropOtherSides) {
    FakePolymarket venue;
    venue.setTrades({testing::fakeTrade("0xa", "BUY", "t1", 10, 0.4, 300), testing::fakeTrade("0xb", "merge", "t1", 10, 0.4, 200),
                     testing::fakeTrade("0xc", "sell", "t2", 5, 0.7, 100)});
    const auto trades = venue.client().trades(100);
    ASSERT_EQ(trades.size(), 2u);
    EXPECT_EQ(trades[0].wallet, "0xa");
    EXPECT_EQ(trades[1].wallet, "0xc");
    EXPECT_EQ(trades[1].side, TradeSide::sell);
}

TEST(PolymarketTrades, ABrokenReplyFailsNamingTheField) {
    struct Case {
        const char* body;
        const char* path;
    };
    const Case cases[] = {
        {R"({"items": []})", "data"},
        {R"({"data": [{"proxy_wallet":"0xa","side":"BUY","token_id":"t","condition_id":"c","size":1,"price":"0.5","timestamp":1}]})",
         "data[0].price"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        FakePolymarket venue;
        venue.server().enqueue("/v2/trades", FakeReply::json(c.body));
        const auto failure = testing::decodeFailure([&] { venue.client().trades(10); });
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->path(), c.path);
    }
}

TEST(PolymarketPositionsAndLeaderboard, LimitsPassThroughUnchanged) {
    FakePolymarket venue;
    const auto client = venue.client();
    client.positions("0xabc", 0);
    client.positions("0xabc", 1000);
    client.leaderboard(PolymarketClient::LeaderboardPeriod::week, 25);
    client.leaderboard(PolymarketClient::LeaderboardPeriod::all, 0);
    const auto positions = venue.server().requests("/v2/positions");
    ASSERT_EQ(positions.size(), 2u);
    EXPECT_EQ(positions[0].query, (Items{{"limit", "0"}, {"user", "0xabc"}}));
    EXPECT_EQ(positions[1].query, (Items{{"limit", "1000"}, {"user", "0xabc"}}));
    const auto boards = venue.server().requests("/v2/leaderboard");
    ASSERT_EQ(boards.size(), 2u);
    EXPECT_EQ(boards[0].query, (Items{{"limit", "25"}, {"order_by", "PNL"}, {"time_period", "week"}}));
    EXPECT_EQ(boards[1].query, (Items{{"limit", "0"}, {"order_by", "PNL"}, {"time_period", "all"}}));
}

TEST(PolymarketPositionsAndLeaderboard, RowsMapInReplyOrder) {
    FakePolymarket venue;
    venue.server().enqueue("/v2/positions", FakeReply::json(testing::fixtureText("polymarket/positions.json")));
    venue.server().enqueue("/v2/leaderboard", FakeReply::json(testing::fixtureText("polymarket/leaderboard.json")));
    const auto client = venue.client();

    const auto positions = client.positions("0x7c3db723f1d4d8cb9c550095203b686cb11e5c6b", 100);
    ASSERT_EQ(positions.size(), 2u);
    EXPECT_EQ(positions[0].marketTitle, "Will Bitcoin hit $100k by March 31?");
    EXPECT_EQ(positions[0].currentValue, 412.5);
    EXPECT_EQ(positions[1].marketTitle, "Unknown market");
    EXPECT_EQ(positions[1].outcome, "?");

    const auto rows = client.leaderboard(PolymarketClient::LeaderboardPeriod::week, 25);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].name, "whale-one");
    EXPECT_EQ(rows[1].name, "0x9d84…c1e2");
    EXPECT_EQ(rows[2].rank, 3);
    EXPECT_EQ(rows[2].volume, 0);
}

TEST(PolymarketPeriods, RawValuesRoundTripInOrder) {
    const char* raws[] = {"day", "week", "month", "all"};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_STREQ(PolymarketClient::rawValue(PolymarketClient::allPeriods[i]), raws[i]);
        EXPECT_EQ(PolymarketClient::leaderboardPeriod(raws[i]), PolymarketClient::allPeriods[i]);
    }
    EXPECT_FALSE(PolymarketClient::leaderboardPeriod("year"));
}

}  // namespace
}  // namespace ondrika
