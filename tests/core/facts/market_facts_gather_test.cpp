#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/facts/market_facts_gatherer.h"
#include "core/util/dates.h"
#include "support/fake_kalshi.h"
#include "support/fake_polymarket.h"
#include "support/fake_polymarket_us.h"
#include "support/fake_spot_exchanges.h"
#include "support/fakes.h"
#include "support/time_at.h"

namespace ondrika {
namespace {

using testing::FakeClock;
using testing::FakeKalshi;
using testing::FakePolymarket;
using testing::FakePolymarketUS;
using testing::FakeReply;
using testing::FakeSleeper;
using testing::FakeSpotExchanges;
using testing::at;
using GameState = MarketFacts::GameState;

const TimePoint kGatherNow = at("2026-03-01T12:00:00Z");

Json point(const std::string& iso, double price) {
    return {{"t", static_cast<std::int64_t>(secondsSinceEpoch(at(iso)))}, {"p", price}};
}

Market polymarketMarket(const std::string& question, std::optional<std::string> slug, double price = 0.6) {
    Market market;
    market.venue = Venue::polymarket;
    market.venueID = "512345";
    market.slug = std::move(slug);
    market.question = question;
    market.outcomes = {{"Yes", price, "tok-yes"}, {"No", 1 - price, "tok-no"}};
    return market;
}

Market kalshiMarket(const std::string& ticker, std::vector<std::string> outcomes = {"Yes", "No"}) {
    Market market;
    market.venue = Venue::kalshi;
    market.venueID = ticker;
    market.question = "Lakers vs Celtics winner?";
    for (const auto& name : outcomes) market.outcomes.push_back({name, 0.5, std::nullopt});
    return market;
}

// Every service the gatherer reads, on loopback, with one clock and one HTTP client.
class GatherTest : public ::testing::Test {
protected:
    FakeClock clock{kGatherNow};
    FakeSleeper sleeper;
    FakePolymarket polymarket;
    FakeKalshi kalshi;
    FakePolymarketUS polymarketUS;
    FakeSpotExchanges exchanges;

    Endpoints endpoints() const {
        Endpoints result = exchanges.endpoints(polymarket.endpoints());
        result.kalshiAPI = kalshi.baseURL();
        result.polymarketUSGateway = polymarketUS.baseURL();
        return result;
    }
    MarketFactsGatherer gatherer() const {
        HTTPClient::Options options;
        options.sleeper = sleeper;
        return MarketFactsGatherer(HTTPClient(options), endpoints(), clock);
    }
};

TEST_F(GatherTest, APolymarketGameMarketGetsItsRecordAndItsWeek) {
    Json record = testing::fakeMarket("512345", "Lakers vs Celtics", {"Lakers", "Celtics"}, {"0.6", "0.4"},
                                      {"tok-yes", "tok-no"});
    record["slug"] = "lakers-celtics";
    record["createdAt"] = "2026-02-20T08:00:00.123Z";
    record["gameStartTime"] = "2026-03-01 11:30:00+00";
    record["sportsMarketType"] = "moneyline";
    record["events"] = Json::array({{{"live", true}, {"ended", false}, {"score", "88-90|Q4"}}});
    polymarket.setMarkets({record});
    polymarket.setPriceHistory("tok-yes", Json::array({point("2026-02-22T12:00:00Z", 0.40),
                                                       point("2026-02-28T11:00:00Z", 0.50),
                                                       point("2026-02-28T13:00:00Z", 0.55),
                                                       point("2026-03-01T11:00:00Z", 0.58)}));

    const auto [market, facts] = gatherer().gather(polymarketMarket("Lakers vs Celtics", "lakers-celtics"), kGatherNow);

    EXPECT_EQ(market, polymarketMarket("Lakers vs Celtics", "lakers-celtics")) << "a Polymarket market is not reworded";
    EXPECT_EQ(facts.openedAt, at("2026-02-20T08:00:00.123Z"));
    EXPECT_EQ(facts.startsAt, at("2026-03-01T11:30:00Z"));
    EXPECT_EQ(facts.game, GameState::live);
    EXPECT_EQ(facts.score, "88-90|Q4");
    ASSERT_TRUE(facts.move7d);
    EXPECT_NEAR(*facts.move7d, 0.20, 1e-12);
    ASSERT_TRUE(facts.move24h);
    EXPECT_NEAR(*facts.move24h, 0.10, 1e-12) << "from the newest point at least a day old";
    EXPECT_EQ(facts.spot, std::nullopt);
    EXPECT_EQ(facts.high24h, std::nullopt) << "the day's analysis is not the gatherer's";

    const auto records = polymarket.server().requests("/markets");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].queryValue("slug"), "lakers-celtics");
    const auto weeks = polymarket.server().requests("/prices-history");
    ASSERT_EQ(weeks.size(), 1u);
    EXPECT_EQ(weeks[0].queryValue("market"), "tok-yes");
    EXPECT_EQ(weeks[0].queryValue("interval"), "1w");
    EXPECT_EQ(weeks[0].queryValue("fidelity"), "60");
    EXPECT_EQ(exchanges.requestCount(), 0u);
    EXPECT_EQ(kalshi.server().requestCount(), 0u);
}

TEST_F(GatherTest, APolymarketCoinMarketWithoutASlugIsReadByIdAndGetsItsSpot) {
    polymarket.server().setReply("/markets/id 7/x", FakeReply::json(R"({"id":"id 7/x","createdAt":"2026-02-01T00:00:00Z"})"));
    exchanges.setCoinbasePrice("BTC", "100000");
    Market asked = polymarketMarket("Will Bitcoin reach $150,000 by June 30?", std::nullopt);
    asked.venueID = "id 7/x";

    const auto [market, facts] = gatherer().gather(asked, kGatherNow);

    EXPECT_EQ(facts.openedAt, at("2026-02-01T00:00:00Z"));
    EXPECT_EQ(facts.game, std::nullopt) << "no game keys: no game market";
    ASSERT_TRUE(facts.spot);
    EXPECT_EQ(facts.spot->source, "Coinbase");
    EXPECT_EQ(facts.spot->strike, 150000);
    EXPECT_EQ(facts.spot->at, kGatherNow);
    const auto records = polymarket.server().requests();
    ASSERT_FALSE(records.empty());
    bool byID = false;
    for (const auto& request : records) {
        if (request.path == "/markets/id 7/x") {
            byID = true;
            EXPECT_EQ(request.target, "/markets/id%207%2Fx") << "the id stays one path segment";
        }
    }
    EXPECT_TRUE(byID);
    EXPECT_TRUE(polymarket.server().requests("/markets").empty());
}

TEST_F(GatherTest, AKalshiGameMarketIsWordedAfterItsEvent) {
    kalshi.addEvent({{"event_ticker", "KXNBAGAME-26MAR01LALBOS"},
                     {"series_ticker", "KXNBAGAME"},
                     {"title", "Lakers at Celtics"},
                     {"mutually_exclusive", true}});
    Json lakers = testing::fakeKalshiMarket("KXNBAGAME-26MAR01LALBOS-LAL", "KXNBAGAME-26MAR01LALBOS", 5000);
    lakers["yes_sub_title"] = "Los Angeles L";
    lakers["open_time"] = "2026-02-25T15:00:00Z";
    Json celtics = testing::fakeKalshiMarket("KXNBAGAME-26MAR01LALBOS-BOS", "KXNBAGAME-26MAR01LALBOS", 5000);
    celtics["yes_sub_title"] = "Boston";
    celtics["open_time"] = "2026-02-24T15:00:00Z";
    kalshi.addMarket(celtics);
    kalshi.addMarket(lakers);
    Market asked = kalshiMarket("KXNBAGAME-26MAR01LALBOS-LAL");
    asked.priceChange24h = -0.04;
    asked.gameStartTime = at("2026-03-01T11:00:00Z");
    asked.gameStatus = GameStatus::live;

    const auto [market, facts] = gatherer().gather(asked, kGatherNow);

    EXPECT_EQ(market.question, "Lakers at Celtics: will Los Angeles L win?");
    EXPECT_EQ(market.eventTitle, "Lakers at Celtics");
    ASSERT_EQ(market.outcomes.size(), 2u);
    EXPECT_EQ(market.outcomes[0].name, "Los Angeles L");
    EXPECT_EQ(market.outcomes[1].name, "Boston");
    EXPECT_EQ(market.exclusive, asked.exclusive) << "the event's flag only chooses the wording";
    EXPECT_EQ(facts.openedAt, at("2026-02-25T15:00:00Z")) << "the analysed market's own opening";
    EXPECT_EQ(facts.startsAt, at("2026-03-01T11:00:00Z"));
    EXPECT_EQ(facts.game, GameState::live);
    EXPECT_EQ(facts.move24h, -0.04);
    EXPECT_EQ(facts.move7d, std::nullopt);
    const auto events = kalshi.requests(FakeKalshi::Endpoint::event);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].path, "/trade-api/v2/events/KXNBAGAME-26MAR01LALBOS");
    EXPECT_EQ(polymarket.server().requestCount(), 0u);
    EXPECT_EQ(exchanges.requestCount(), 0u);
}

TEST_F(GatherTest, WhenEveryReadFailsTheFactsStayAbsentAndNothingThrows) {
    const auto failing = [](const testing::RecordedRequest&) { return FakeReply::text("unavailable", 503); };
    polymarket.server().setFallback(failing);
    for (const char* path : {"/markets", "/prices-history"}) polymarket.server().setHandler(path, failing);
    kalshi.fail(FakeKalshi::any(), 503);
    exchanges.binance().setFallback(failing);
    for (const char* path : {"/api/v3/ticker/price", "/api/v3/klines"}) exchanges.binance().setHandler(path, failing);
    exchanges.coinbase().setFallback(failing);
    const std::string rules = "Resolves by the Binance BTC/USDT price.";

    Market onPolymarket = polymarketMarket("Will Bitcoin hit $120k?", "btc-120k");
    onPolymarket.details = rules;
    const auto polymarketResult = gatherer().gather(onPolymarket, kGatherNow);
    EXPECT_EQ(polymarketResult.market, onPolymarket);
    EXPECT_EQ(polymarketResult.facts, MarketFacts{});

    Market onKalshi = kalshiMarket("KXBTC-26MAR01-T120000");
    onKalshi.question = "Will Bitcoin be above $120k?";
    onKalshi.details = rules;
    const auto kalshiResult = gatherer().gather(onKalshi, kGatherNow);
    EXPECT_EQ(kalshiResult.market, onKalshi);
    EXPECT_EQ(kalshiResult.facts, MarketFacts{}) << "no game fields or move on the record either";

    // Each read was tried three times: the record, the week, the event, the Binance price, then
    // Coinbase's price (no candles without a price) for each market.
    EXPECT_EQ(polymarket.server().requestCount(), 6u);
    EXPECT_EQ(kalshi.requests(FakeKalshi::Endpoint::event).size(), 3u);
    EXPECT_EQ(exchanges.binance().requestCount(), 6u);
    EXPECT_EQ(exchanges.coinbase().requestCount(), 6u);
}

TEST_F(GatherTest, RepliesOfTheWrongShapeGiveNoFacts) {
    const char* bodies[] = {"[]", "[1]", "\"text\"", "null", "{\"history\": 5}", "<html></html>", "{"};
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        polymarket.server().enqueue("/markets", FakeReply::json(body));
        polymarket.server().enqueue("/prices-history", FakeReply::json(body));
        kalshi.server().enqueue("/trade-api/v2/events/KXNBAGAME-26MAR01LALBOS", FakeReply::json(body));
        const auto onPolymarket = gatherer().gather(polymarketMarket("Lakers vs Celtics", "lakers-celtics"), kGatherNow);
        EXPECT_EQ(onPolymarket.facts, MarketFacts{});
        const auto onKalshi = gatherer().gather(kalshiMarket("KXNBAGAME-26MAR01LALBOS-LAL"), kGatherNow);
        EXPECT_EQ(onKalshi.market, kalshiMarket("KXNBAGAME-26MAR01LALBOS-LAL"));
        EXPECT_EQ(onKalshi.facts, MarketFacts{});
    }
}

TEST_F(GatherTest, KalshiEventRepliesMissingTheirTitleOrTickersAreReadCarefully) {
    const Market asked = kalshiMarket("KXEV-26-A");
    struct Case {
        const char* name;
        Json reply;
        std::optional<std::string> question;  // none: unchanged
        std::optional<std::string> eventTitle;
    };
    const Case cases[] = {
        {"no event", Json{{"markets", Json::array()}}, std::nullopt, std::nullopt},
        {"a title that is not text", Json{{"event", {{"title", 5}}}}, std::nullopt, std::nullopt},
        {"markets only inside the event",
         Json{{"event", {{"title", "Event"}, {"markets", Json::array({{{"ticker", "KXEV-26-A"}, {"title", "A wins"}}})}}}},
         "Event: A wins", "Event"},
        {"the top-level list wins",
         Json{{"event", {{"title", "Event"}, {"markets", Json::array({{{"ticker", "KXEV-26-A"}, {"title", "Inner"}}})}}},
              {"markets", Json::array({{{"ticker", "KXEV-26-A"}, {"title", "Outer"}}})}},
         "Event: Outer", "Event"},
        {"entries without a text ticker are skipped",
         Json{{"event", {{"title", "Event"}}},
              {"markets", Json::array({{{"ticker", 7}, {"title", "Seven"}}, {{"title", "None"}},
                                       {{"ticker", "KXEV-26-A"}, {"yes_sub_title", 3}, {"title", "Mine"}}})}},
         "Event: Mine", "Event"},
        {"the market missing from the list gets only the title",
         Json{{"event", {{"title", "Event"}}}, {"markets", Json::array({{{"ticker", "KXEV-26-B"}}})}}, std::nullopt,
         "Event"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kalshi.server().enqueue("/trade-api/v2/events/KXEV-26", FakeReply::json(c.reply.dump()));
        const auto [market, facts] = gatherer().gather(asked, kGatherNow);
        EXPECT_EQ(market.question, c.question.value_or(asked.question));
        EXPECT_EQ(market.eventTitle, c.eventTitle);
    }
}

TEST_F(GatherTest, AKalshiTickerThatCannotBeAnEventPathSendsNothing) {
    for (const char* ticker : {"NODASH", "../../markets-X", "KX EV-1", "-A"}) {
        SCOPED_TRACE(ticker);
        const Market asked = kalshiMarket(ticker);
        const auto [market, facts] = gatherer().gather(asked, kGatherNow);
        EXPECT_EQ(market, asked);
    }
    EXPECT_EQ(kalshi.server().requestCount(), 0u);
}

TEST_F(GatherTest, KalshiGameStateComesFromTheRecordAndTheClockOfTheMoment) {
    clock.set(at("2026-03-01T12:00:00Z"));
    const TimePoint past = at("2026-03-01T11:00:00Z");
    const TimePoint future = at("2026-03-01T13:00:00Z");
    struct Case {
        const char* name;
        std::optional<GameStatus> status;
        std::optional<TimePoint> start;
        std::optional<GameState> expected;
    };
    const Case cases[] = {
        {"live", GameStatus::live, future, GameState::live},
        {"ended", GameStatus::ended, future, GameState::finished},
        {"upcoming without a start", GameStatus::upcoming, std::nullopt, GameState::upcoming},
        {"no status and no start", std::nullopt, std::nullopt, std::nullopt},
        {"upcoming but started", GameStatus::upcoming, past, GameState::live},
        {"no status, starting later", std::nullopt, future, GameState::upcoming},
        {"no status, starting at this moment", std::nullopt, at("2026-03-01T12:00:00Z"), GameState::live},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Market asked = kalshiMarket("NODASH");
        asked.gameStatus = c.status;
        asked.gameStartTime = c.start;
        // `now` lies a day earlier: the state is read at the clock's time, not at `now`.
        const auto facts = gatherer().gather(asked, at("2026-02-28T12:00:00Z")).facts;
        EXPECT_EQ(facts.game, c.expected);
        EXPECT_EQ(facts.startsAt, c.start);
    }
}

TEST_F(GatherTest, PolymarketGameStateAndMovesAtTheirEdges) {
    const auto game = [](const std::string& start, bool live, bool ended) {
        Json record = {{"id", "512345"}, {"slug", "g"}, {"gameStartTime", start},
                       {"events", Json::array({{{"live", live}, {"ended", ended}}})}};
        return record;
    };
    struct Case {
        const char* name;
        Json record;
        std::optional<GameState> expected;
    };
    const Case cases[] = {
        {"starting exactly now", game("2026-03-01 12:00:00+00", false, false), GameState::live},
        {"starting a second from now", game("2026-03-01 12:00:01+00", false, false), GameState::upcoming},
        {"ended beats live", game("2026-03-01 09:00:00+00", true, true), GameState::finished},
        {"live before its start", game("2026-03-01 13:00:00+00", true, false), GameState::live},
        {"a start that cannot be read", game("tonight", true, false), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        polymarket.setMarkets({c.record});
        EXPECT_EQ(gatherer().gather(polymarketMarket("Game", "g"), kGatherNow).facts.game, c.expected);
    }

    polymarket.setMarkets({});
    struct Week {
        const char* name;
        Json points;
        std::vector<Outcome> outcomes;
        std::optional<double> move24h, move7d;
    };
    const std::vector<Outcome> priced = {{"Yes", 0.6, "tok-yes"}, {"No", 0.4, "tok-no"}};
    const Week weeks[] = {
        {"the newest point is over a day old", Json::array({point("2026-02-24T00:00:00Z", 0.3), point("2026-02-27T00:00:00Z", 0.5)}),
         priced, 0.1, 0.3},
        {"a point exactly a day old", Json::array({point("2026-02-24T00:00:00Z", 0.3), point("2026-02-28T12:00:00Z", 0.45),
                                                   point("2026-02-28T12:00:01Z", 0.9)}),
         priced, 0.15, 0.3},
        {"the oldest point is under a day old", Json::array({point("2026-03-01T00:00:00Z", 0.5)}), priced, std::nullopt,
         0.1},
        {"an empty week", Json::array(), priced, std::nullopt, std::nullopt},
    };
    for (const auto& w : weeks) {
        SCOPED_TRACE(w.name);
        polymarket.setPriceHistory("tok-yes", w.points);
        Market asked = polymarketMarket("Game", "g");
        asked.outcomes = w.outcomes;
        const auto facts = gatherer().gather(asked, kGatherNow).facts;
        ASSERT_EQ(facts.move24h.has_value(), w.move24h.has_value());
        if (w.move24h) {
            EXPECT_NEAR(*facts.move24h, *w.move24h, 1e-12);
        }
        ASSERT_EQ(facts.move7d.has_value(), w.move7d.has_value());
        if (w.move7d) {
            EXPECT_NEAR(*facts.move7d, *w.move7d, 1e-12);
        }
    }

    polymarket.server().resetRecords();
    Market noOutcomes = polymarketMarket("Game", "g");
    noOutcomes.outcomes.clear();
    const auto facts = gatherer().gather(noOutcomes, kGatherNow).facts;
    EXPECT_EQ(facts.move7d, std::nullopt);
    EXPECT_TRUE(polymarket.server().requests("/prices-history").empty()) << "no token, no week read";
    Market noToken = polymarketMarket("Game", "g");
    noToken.outcomes[0].tokenID.reset();
    gatherer().gather(noToken, kGatherNow);
    EXPECT_TRUE(polymarket.server().requests("/prices-history").empty());
}

TEST_F(GatherTest, OtherVenuesTakeTheRecordsOwnMoveAndReadOnlyTheSpot) {
    for (const Venue venue : {Venue::polymarketUS, Venue::other}) {
        Market asked = polymarketMarket("Will Bitcoin hit $120k?", "btc");
        asked.venue = venue;
        asked.priceChange24h = 0.07;
        exchanges.setCoinbasePrice("BTC", "100000");
        const auto [market, facts] = gatherer().gather(asked, kGatherNow);
        EXPECT_EQ(market, asked);
        EXPECT_EQ(facts.move24h, 0.07);
        EXPECT_TRUE(facts.spot);
        EXPECT_EQ(facts.openedAt, std::nullopt);
    }
    EXPECT_EQ(polymarket.server().requestCount(), 0u);
    EXPECT_EQ(kalshi.server().requestCount(), 0u);
    EXPECT_EQ(polymarketUS.server().requestCount(), 0u);
}

// Replies held until every expected request has arrived: reads made one after another would
// each wait out the time limit instead.
class Meeting {
public:
    explicit Meeting(int expected) : expected_(expected) {}
    FakeReply arrive(FakeReply reply) {
        std::unique_lock lock(mutex_);
        ++arrived_;
        changed_.notify_all();
        if (!changed_.wait_for(lock, std::chrono::seconds(2), [&] { return arrived_ >= expected_; })) missed_ = true;
        return reply;
    }
    bool allMet() {
        std::lock_guard lock(mutex_);
        return arrived_ == expected_ && !missed_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int expected_;
    int arrived_ = 0;
    bool missed_ = false;
};

TEST_F(GatherTest, TheVenueReadsAndTheSpotReadsRunSideBySide) {
    const std::string coinbaseSpot = "/v2/prices/BTC-USD/spot";
    const auto price = FakeReply::json(R"({"data":{"amount":"100000","base":"BTC","currency":"USD"}})");
    {
        Meeting meeting(3);
        polymarket.server().setHandler("/markets", [&](const auto&) {
            return meeting.arrive(FakeReply::json(R"([{"createdAt":"2026-02-01T00:00:00Z"}])"));
        });
        polymarket.server().setHandler("/prices-history", [&](const auto&) {
            return meeting.arrive(FakeReply::json(R"({"history":[{"t":1772236800,"p":0.5}]})"));
        });
        exchanges.coinbase().setHandler(coinbaseSpot, [&](const auto&) { return meeting.arrive(price); });
        const auto facts = gatherer().gather(polymarketMarket("Will Bitcoin hit $120k?", "btc"), kGatherNow).facts;
        EXPECT_TRUE(meeting.allMet());
        EXPECT_TRUE(facts.openedAt && facts.move7d && facts.spot);
    }
    {
        Meeting meeting(2);
        kalshi.server().setHandler("/trade-api/v2/events/KXBTC-26MAR01", [&](const auto&) {
            return meeting.arrive(FakeReply::json(R"({"event":{"title":"Bitcoin on March 1"},"markets":[]})"));
        });
        exchanges.coinbase().setHandler(coinbaseSpot, [&](const auto&) { return meeting.arrive(price); });
        Market asked = kalshiMarket("KXBTC-26MAR01-T120000");
        asked.question = "Will Bitcoin be above $120k?";
        const auto [market, facts] = gatherer().gather(asked, kGatherNow);
        EXPECT_TRUE(meeting.allMet());
        EXPECT_EQ(market.eventTitle, "Bitcoin on March 1");
        EXPECT_TRUE(facts.spot);
    }
}

TEST_F(GatherTest, CancellingTheGatheringThrowsCancelled) {
    CancelToken cancel;
    cancel.cancel();
    for (const Venue venue : {Venue::polymarket, Venue::kalshi, Venue::other}) {
        Market asked = polymarketMarket("Will Bitcoin hit $120k?", "btc");
        asked.venue = venue;
        EXPECT_THROW(gatherer().gather(asked, kGatherNow, cancel), Cancelled);
    }
}

TEST(MarketFactsGathererParse, PolymarketRecordsTellOpeningStartAndGameState) {
    struct Case {
        const char* name;
        Json record;
        MarketFactsGatherer::PolymarketInfo expected;
    };
    const auto t = [](const char* iso) { return std::optional<TimePoint>(at(iso)); };
    const Case cases[] = {
        {"a plain market", {{"createdAt", "2026-01-01T00:00:00Z"}, {"events", Json::array({{{"startTime", "2026-03-01T00:00:00Z"}, {"live", true}}})}},
         {t("2026-01-01T00:00:00Z"), std::nullopt, false, false, std::nullopt}},
        {"the start date when the creation cannot be read", {{"createdAt", "yesterday"}, {"startDate", "2026-01-02"}},
         {t("2026-01-02T00:00:00Z"), std::nullopt, false, false, std::nullopt}},
        {"the event start comes before the spaced game start",
         {{"eventStartTime", "2026-03-01T20:00:00Z"}, {"gameStartTime", "2026-03-01 19:00:00+00"}},
         {std::nullopt, t("2026-03-01T20:00:00Z"), false, false, std::nullopt}},
        {"an unreadable event start falls back to the spaced game start",
         {{"eventStartTime", "soon"}, {"gameStartTime", "2026-03-01 19:00:00-05"}},
         {std::nullopt, t("2026-03-02T00:00:00Z"), false, false, std::nullopt}},
        {"a game key with a null value still marks a game; the event's start stands in",
         {{"sportsMarketType", nullptr},
          {"events", Json::array({{{"startTime", "2026-03-01T18:00:00Z"}, {"live", true}, {"score", "1-0"}}})}},
         {std::nullopt, t("2026-03-01T18:00:00Z"), true, false, "1-0"}},
        {"an empty score is no score; flags of the wrong type are false",
         {{"gameStartTime", nullptr}, {"events", Json::array({{{"live", "true"}, {"ended", 1}, {"score", ""}}})}},
         {std::nullopt, std::nullopt, false, false, std::nullopt}},
        {"events that are not objects are no event",
         {{"gameStartTime", "2026-03-01 19:00:00+00"}, {"events", Json::array({1, 2})}},
         {std::nullopt, t("2026-03-01T19:00:00Z"), false, false, std::nullopt}},
        {"fields of the wrong type", {{"createdAt", 5}, {"eventStartTime", 1700000000}, {"events", "[]"}},
         {std::nullopt, std::nullopt, false, false, std::nullopt}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const JsonDocument document(c.record);
        EXPECT_EQ(MarketFactsGatherer::parsePolymarket(document), c.expected);
    }
}

TEST(MarketFactsGathererWording, KalshiMarketsAreWordedAfterTheirEvent) {
    using Event = MarketFactsGatherer::KalshiEvent;
    const auto event = [](std::string title, bool exclusive, std::vector<Event::Entry> entries) {
        return Event{std::move(title), exclusive, std::move(entries), std::nullopt};
    };
    struct Case {
        const char* name;
        Event event;
        std::vector<std::string> outcomes;
        std::string question;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"two teams of an exclusive game", event("Lakers at Celtics", true, {{"G-LAL", "Lakers", "L"}, {"G-BOS", "Celtics", "C"}}),
         {"Yes", "No"}, "Lakers at Celtics: will Lakers win?", {"Lakers", "Celtics"}},
        {"the other team has no name", event("Lakers at Celtics", true, {{"G-BOS", "", "C"}, {"G-LAL", "Los Angeles", "LA win"}}),
         {"Yes", "No"}, "Lakers at Celtics: Los Angeles", {"Yes", "No"}},
        {"not exclusive", event("Highest temperature", false, {{"G-LAL", "80° or above", "Hot"}, {"G-BOS", "Below 80°", "Cool"}}),
         {"Yes", "No"}, "Highest temperature: 80° or above", {"Yes", "No"}},
        {"three outcomes keep their names", event("Lakers at Celtics", true, {{"G-LAL", "Lakers", "L"}, {"G-BOS", "Celtics", "C"}}),
         {"Yes", "No", "Tie"}, "Lakers at Celtics: L", {"Yes", "No", "Tie"}},
        {"a title naming the Yes side in other letters", event("FED DECISION IN MARCH", false, {{"G-LAL", "march", "Fed holds rates"}}),
         {"Yes", "No"}, "FED DECISION IN MARCH: Fed holds rates", {"Yes", "No"}},
        {"no Yes sub-title", event("Oscars", false, {{"G-LAL", "", "Best picture: Anora"}}), {"Yes", "No"},
         "Oscars: Best picture: Anora", {"Yes", "No"}},
        {"three markets of an exclusive event", event("Winner", true, {{"G-A", "A", "A"}, {"G-LAL", "B", "B"}, {"G-C", "C", "C"}}),
         {"Yes", "No"}, "Winner: B", {"Yes", "No"}},
        {"missing from the event", event("Lakers at Celtics", true, {{"G-X", "X", "X"}}), {"Yes", "No"},
         "Original question", {"Yes", "No"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Market market;
        market.venue = Venue::kalshi;
        market.venueID = "G-LAL";
        market.question = "Original question";
        for (const auto& name : c.outcomes) market.outcomes.push_back({name, 0.5, std::nullopt});
        const Market worded = MarketFactsGatherer::applyKalshi(c.event, market);
        EXPECT_EQ(worded.question, c.question);
        EXPECT_EQ(worded.eventTitle, c.event.title);
        std::vector<std::string> names;
        for (const auto& outcome : worded.outcomes) names.push_back(outcome.name);
        EXPECT_EQ(names, c.names);
    }
}

}  // namespace
}  // namespace ondrika
