#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "core/util/text.h"
#include "core/venues/market_link_resolver.h"
#include "support/fake_kalshi.h"
#include "support/fake_polymarket.h"
#include "support/fake_polymarket_us.h"
#include "support/spin.h"
#include "support/thrown.h"

namespace ondrika {
namespace {

using testing::FakeKalshi;
using testing::fakeKalshiMarket;
using testing::FakePolymarket;
using testing::FakePolymarketUS;
using testing::FakeReply;
using testing::fakeMarket;
using testing::fakeUSEvent;
using testing::fakeUSMarket;
using testing::fakeUSQuote;
using USEndpoint = FakePolymarketUS::Endpoint;
using KalshiEndpoint = FakeKalshi::Endpoint;
using Items = std::vector<std::pair<std::string, std::string>>;

// A Polymarket market with a slug and a 24-hour volume.
Json gamma(const std::string& id, const std::string& slug, double volume24h, bool closed = false) {
    Json market = fakeMarket(id, "Market " + id, {"Yes", "No"}, {"0.5", "0.5"}, {}, closed);
    market["slug"] = slug;
    market["volume24hr"] = volume24h;
    return market;
}

// A US market priced at `yes` by the mid of a one-cent book.
Json usPriced(const std::string& slug, double yes) { return fakeUSMarket(slug, yes - 0.005, yes + 0.005); }

std::vector<std::string> ids(const std::vector<Market>& markets) {
    std::vector<std::string> result;
    for (const auto& market : markets) result.push_back(market.venueID);
    return result;
}

class LinkResolution : public ::testing::Test {
protected:
    LinkResolution() {
        resolver.polymarket = polymarket.client();
        resolver.kalshi = kalshi.client();
        resolver.polymarketUS = us.client();

        polymarket.setMarkets({gamma("10", "fed-hold", 50), gamma("11", "fed-cut", 900), gamma("12", "fed-hike", 5),
                               gamma("13", "fed-closed", 9999, true)});
        polymarket.setEvents({{{"slug", "fed-march"},
                               {"title", "Fed decision in March"},
                               {"markets",
                                {gamma("10", "fed-hold", 50), gamma("11", "fed-cut", 900), gamma("12", "fed-hike", 5),
                                 gamma("13", "fed-closed", 9999, true), gamma("14", "fed-twin", 900)}}}});

        kalshi.addMarket(fakeKalshiMarket("KXFED-26MAR-T4.00", "KXFED-26MAR", 300));
        kalshi.addMarket(fakeKalshiMarket("KXFED-26MAR-T4.25", "KXFED-26MAR", 900));
        kalshi.addMarket(fakeKalshiMarket("KXFED-26MAR-T4.50", "KXFED-26MAR", 300));

        us.addEvent(fakeUSEvent("lal-bos", "Lakers vs. Celtics",
                                {usPriced("lal-bos-total", 0.3), usPriced("lal-bos-lal", 0.6), usPriced("lal-bos-bos", 0.4),
                                 usPriced("lal-bos-ot", 0.3)}));
        us.addEvent(fakeUSEvent("single", "One market", {usPriced("single-yes", 0.55)}));
        us.addEvent(fakeUSEvent("empty", "Nothing listable", {}));
        us.addMarket(usPriced("loose", 0.25));
        for (const char* slug : {"lal-bos-lal", "single-yes", "loose"}) us.setQuote(slug, fakeUSQuote(slug, 0.70, 0.72));
    }

    std::vector<Market> resolve(const std::string& text) {
        const auto link = MarketLink::find(text);
        if (!link) throw std::logic_error("no link in " + text);
        return resolver.resolve(*link);
    }

    FakePolymarket polymarket;
    FakeKalshi kalshi;
    FakePolymarketUS us;
    MarketLinkResolver resolver;
};

TEST_F(LinkResolution, PolymarketLinks) {
    struct Case {
        const char* name;
        std::string link;
        std::vector<std::string> markets;
    };
    const Case cases[] = {
        {"a market page", "https://polymarket.com/market/fed-cut", {"11"}},
        {"a market page the venue does not know", "https://polymarket.com/market/nowhere", {}},
        {"an event page: its open markets by 24-hour volume, ties in the event's order",
         "https://polymarket.com/event/fed-march", {"11", "14", "10", "12"}},
        {"an event page naming a market", "https://polymarket.com/event/fed-march/fed-hike", {"12"}},
        {"an event page naming a market the venue does not know", "https://polymarket.com/event/fed-march/nowhere",
         {"11", "14", "10", "12"}},
        {"an event the venue does not know", "https://polymarket.com/event/nowhere", {}},
        // A closed market is no market to analyse: nothing, so that the link is explained as closed.
        {"a closed market's page", "https://polymarket.com/market/fed-closed", {}},
        {"an event page naming a closed market", "https://polymarket.com/event/fed-march/fed-closed", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ids(resolve(c.link)), c.markets);
    }
}

TEST_F(LinkResolution, APolymarketMarketThatFailsFallsBackToItsEvent) {
    polymarket.server().enqueue("/markets", FakeReply::json(R"({"error":"forbidden"})", 403));
    EXPECT_EQ(ids(resolve("https://polymarket.com/event/fed-march/fed-hike")),
              (std::vector<std::string>{"11", "14", "10", "12"}));

    // Only when the event request fails too is there an error, the event's.
    polymarket.server().enqueue("/markets", FakeReply::json(R"({"error":"forbidden"})", 403));
    polymarket.server().enqueue("/events", FakeReply::json(R"({"error":"gone"})", 410));
    const auto failure = testing::thrown<HTTPError>([&] { resolve("https://polymarket.com/event/fed-march/fed-hike"); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->status(), 410);

    // A market page and an event page without a market throw their one failure.
    polymarket.server().enqueue("/markets", FakeReply::json("{}", 404));
    EXPECT_THROW(resolve("https://polymarket.com/market/fed-cut"), HTTPError);
    polymarket.server().enqueue("/events", FakeReply::text("not json"));
    EXPECT_THROW(resolve("https://polymarket.com/event/fed-march"), DecodeError);
}

TEST_F(LinkResolution, KalshiLinks) {
    EXPECT_EQ(ids(resolve("https://kalshi.com/markets/kxfed/fed/kxfed-26mar-t4.00")),
              (std::vector<std::string>{"KXFED-26MAR-T4.00"}));
    // An event ticker: the market request is answered 404, then the event's open markets come
    // by 24-hour volume, ties in the page's order.
    kalshi.resetRecords();
    EXPECT_EQ(ids(resolve("https://kalshi.com/markets/kxfed-26mar")),
              (std::vector<std::string>{"KXFED-26MAR-T4.25", "KXFED-26MAR-T4.00", "KXFED-26MAR-T4.50"}));
    EXPECT_EQ(kalshi.requests(KalshiEndpoint::market).size(), 1u);
    EXPECT_EQ(kalshi.requests(KalshiEndpoint::marketPages).size(), 1u);

    kalshi.fail(FakeKalshi::on(KalshiEndpoint::marketPages), 401);
    EXPECT_THROW(resolve("https://kalshi.com/markets/kxfed-26mar"), HTTPError);
}

TEST_F(LinkResolution, AKalshiMarketPastItsCloseIsNoMarketToAnalyse) {
    // Every status from the close on, as the venue writes it (and its older words); a paused or
    // trading market is still the market the link names.
    struct Case {
        const char* status;
        bool named;
    };
    const Case cases[] = {{"active", true},     {"open", true},      {"inactive", true},    {"closed", false},
                          {"determined", false}, {"disputed", false}, {"amended", false},    {"finalized", false},
                          {"settled", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        const std::string ticker = "KXFED-26JAN-" + Text::uppercase(c.status);
        Json market = fakeKalshiMarket(ticker, "KXFED-26JAN", 500);
        market["status"] = c.status;
        market["result"] = c.named ? "" : "yes";
        kalshi.addMarket(market);
        kalshi.resetRecords();
        EXPECT_EQ(ids(resolve("https://kalshi.com/markets/kxfed/fed/" + Text::lowercase(ticker))),
                  c.named ? std::vector<std::string>{ticker} : std::vector<std::string>{});
        EXPECT_TRUE(kalshi.requests(KalshiEndpoint::marketPages).empty()) << "a market's ticker is no event's";
    }
}

TEST_F(LinkResolution, PolymarketUSLinksNamingAMarket) {
    // A market of the event: that one, with its live quote.
    auto markets = resolve("https://polymarket.us/sports/nba/lal-bos?marketSlug=lal-bos-lal");
    ASSERT_EQ(ids(markets), (std::vector<std::string>{"lal-bos-lal"}));
    EXPECT_NEAR(markets[0].leadPrice(), 0.71, 1e-12);
    EXPECT_EQ(markets[0].eventSlug, "lal-bos");
    EXPECT_EQ(us.requests(USEndpoint::market).size(), 0u);

    // A market outside the event's list: read by its slug, its event slug taken from the link.
    us.resetRecords();
    markets = resolve("https://polymarket.us/event/lal-bos/loose");
    ASSERT_EQ(ids(markets), (std::vector<std::string>{"loose"}));
    EXPECT_EQ(markets[0].eventSlug, "lal-bos");
    EXPECT_NEAR(markets[0].leadPrice(), 0.71, 1e-12);

    // A market the exchange does not list (hidden here): nothing.
    auto hidden = usPriced("hidden-one", 0.5);
    hidden["hidden"] = true;
    us.addMarket(hidden);
    EXPECT_TRUE(resolve("https://polymarket.us/event/lal-bos?marketSlug=hidden-one").empty());

    // The market's own failure is thrown, even when the event was read, and the event's
    // failure is dropped.
    EXPECT_THROW(resolve("https://polymarket.us/event/lal-bos?marketSlug=nowhere"), HTTPError);
    us.fail(FakePolymarketUS::on(USEndpoint::event), 500);
    const auto failure = testing::thrown<HTTPError>([&] { resolve("https://polymarket.us/event/lal-bos?marketSlug=nowhere"); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->status(), 404);
    EXPECT_EQ(ids(resolve("https://polymarket.us/event/lal-bos?marketSlug=loose")), (std::vector<std::string>{"loose"}));
}

TEST_F(LinkResolution, PolymarketUSLinksWithoutAMarket) {
    // Several markets: all of them by price of Yes, ties in the event's order, without quotes.
    auto markets = resolve("https://polymarket.us/sports/nba/lal-bos");
    EXPECT_EQ(ids(markets), (std::vector<std::string>{"lal-bos-lal", "lal-bos-bos", "lal-bos-total", "lal-bos-ot"}));
    EXPECT_NEAR(markets[0].leadPrice(), 0.6, 1e-12);
    EXPECT_TRUE(us.requests(USEndpoint::quote).empty());

    // One market: that one with its quote.
    markets = resolve("https://polymarket.us/event/single");
    ASSERT_EQ(ids(markets), (std::vector<std::string>{"single-yes"}));
    EXPECT_NEAR(markets[0].leadPrice(), 0.71, 1e-12);

    // An event without listable markets, or unknown, whose slug is a market's: that market.
    us.addMarket(usPriced("empty", 0.35));
    EXPECT_EQ(ids(resolve("https://polymarket.us/event/empty")), (std::vector<std::string>{"empty"}));
    EXPECT_EQ(ids(resolve("https://polymarket.us/event/loose")), (std::vector<std::string>{"loose"}));

    // Neither an event with markets nor a market: nothing when the event was read.
    us.addEvent(fakeUSEvent("barren", "Nothing listable either", {}));
    EXPECT_TRUE(resolve("https://polymarket.us/event/barren").empty());
    // When the event could not be read, its failure, not the market's.
    us.fail(FakePolymarketUS::on(USEndpoint::event), 502);
    const auto failure = testing::thrown<HTTPError>([&] { resolve("https://polymarket.us/sports/nba/games/nowhere"); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->status(), 502);
    // A market found under the event's slug still wins over that failure.
    EXPECT_EQ(ids(resolve("https://polymarket.us/event/loose")), (std::vector<std::string>{"loose"}));
}

TEST_F(LinkResolution, APastedLinkCannotChangeARequestsPathOrQuery) {
    // Slugs and tickers arrive percent-decoded from the link, holding "/", "..", "?", "#" and
    // "&": each must reach its venue as one path segment or one query value, exactly.
    EXPECT_TRUE(resolve("https://polymarket.com/event/fed%2F..%2Fmarch%3Fclosed%3Dtrue%23x/m%26limit%3D1").empty());
    const auto markets = polymarket.server().requests("/markets");
    ASSERT_EQ(markets.size(), 1u);
    EXPECT_EQ(markets[0].query, (Items{{"slug", "m&limit=1"}}));
    const auto events = polymarket.server().requests("/events");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].query, (Items{{"slug", "fed/../march?closed=true#x"}}));
    EXPECT_EQ(polymarket.server().requestCount(), 2u);

    for (const char* link : {"https://kalshi.com/markets/kxfed%2F..%2F..%2Fseries%3Fx%23y",
                             "https://kalshi.com/markets/%2E%2E", "https://kalshi.com/markets/kx%26status%3Dclosed"}) {
        SCOPED_TRACE(link);
        kalshi.resetRecords();
        const auto ticker = std::get<MarketLink::Kalshi>(MarketLink::find(link)->value).ticker;
        EXPECT_TRUE(resolve(link).empty());
        // Never put in a path: asked for only as the event's query value.
        const auto requests = kalshi.server().requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].path, "/trade-api/v2/markets");
        EXPECT_EQ(requests[0].query, (Items{{"event_ticker", ticker}, {"status", "open"}}));
    }

    us.resetRecords();
    // (A link's last full stop reads as the sentence's, so "%2E" spells the final dots.)
    EXPECT_THROW(resolve("https://polymarket.us/event/lal%2F..%2F..%2Fv1%2Fevents%3Flimit%3D1?marketSlug=m%3Fx%23y%2F.%2E"),
                 HTTPError);
    ASSERT_EQ(us.server().requestCount(), 2u);
    EXPECT_EQ(us.requests(USEndpoint::event).at(0).target, "/v1/events/slug/lal%2F..%2F..%2Fv1%2Fevents%3Flimit%3D1");
    EXPECT_EQ(us.requests(USEndpoint::market).at(0).target, "/v1/market/slug/m%3Fx%23y%2F..");

    // Segments a URL reads as "here" or "up" are never sent at all.
    us.resetRecords();
    const auto refused = testing::thrown<HTTPError>([&] { resolve("https://polymarket.us/event/%2E%2E"); });
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->kind(), HTTPError::Kind::invalidURL);
    EXPECT_THROW(resolve("https://polymarket.us/event/lal-bos?marketSlug=%2E"), HTTPError);
    EXPECT_EQ(us.requests(USEndpoint::market).size(), 0u);
    EXPECT_EQ(us.requests(USEndpoint::other).size(), 0u);
}

TEST_F(LinkResolution, CancellingDuringARequestEndsTheResolutionThere) {
    // Each link's first request is held. Cancelling during it reaches the caller as Cancelled,
    // neither as a failure nor as an empty answer, and no fall-back request goes out.
    using namespace std::chrono_literals;
    FakeReply held = FakeReply::json("[]");
    held.delay = 5s;
    polymarket.server().enqueue("/markets", held);
    kalshi.setLatency(FakeKalshi::on(KalshiEndpoint::market), 5s);
    us.hold(FakePolymarketUS::on(USEndpoint::event), 5s);

    struct Case {
        const char* link;
        std::function<std::size_t()> requests;  // what the venue has seen
        std::function<std::size_t()> fallbacks;  // requests that only a dropped failure would send
    };
    const Case cases[] = {
        {"https://polymarket.com/event/fed-march/fed-hike", [&] { return polymarket.server().requestCount(); },
         [&] { return polymarket.server().requests("/events").size(); }},
        {"https://kalshi.com/markets/kxfed-26mar", [&] { return kalshi.server().requestCount(); },
         [&] { return kalshi.requests(KalshiEndpoint::marketPages).size(); }},
        {"https://polymarket.us/event/lal-bos", [&] { return us.server().requestCount(); },
         [&] { return us.requests(USEndpoint::market).size(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        const CancelToken cancel;
        std::thread canceller([&] {
            testing::spinUntil([&] { return c.requests() > 0; });
            cancel.cancel();
        });
        EXPECT_THROW(resolver.resolve(*MarketLink::find(c.link), cancel), Cancelled);
        canceller.join();
        EXPECT_EQ(c.requests(), 1u);
        EXPECT_EQ(c.fallbacks(), 0u);
    }
}

}  // namespace
}  // namespace ondrika
