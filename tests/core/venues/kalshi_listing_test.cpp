#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>

#include <fmt/format.h>

#include "core/util/dates.h"
#include "core/venues/kalshi_client.h"
#include "support/fake_kalshi.h"
#include "support/fakes.h"

namespace ondrika {
namespace {

using testing::FakeKalshi;
using testing::FakeReply;
using Endpoint = FakeKalshi::Endpoint;

// Sunday 14 December 2025, 15:00 in New York.
const TimePoint listingNow = *DateParsing::parse("2025-12-14T20:00:00Z");

// A quoted market; without an event ticker it is served by the general page only.
Json quoted(const std::string& ticker, double bid, double ask, std::optional<double> volume24h,
            std::optional<std::string> event = std::nullopt) {
    Json market{{"ticker", ticker}, {"title", "Market " + ticker}, {"yes_bid_dollars", bid},
                {"yes_ask_dollars", ask}, {"volume", 1000}};
    if (volume24h) market["volume_24h"] = *volume24h;
    if (event) market["event_ticker"] = *event;
    return market;
}

std::vector<std::string> tickers(const std::vector<Market>& markets) {
    std::vector<std::string> result;
    for (const auto& market : markets) result.push_back(market.venueID);
    return result;
}

std::multiset<std::string> queryValues(const std::vector<testing::RecordedRequest>& requests, const char* name) {
    std::multiset<std::string> values;
    for (const auto& request : requests) values.insert(request.queryValue(name).value_or("<none>"));
    return values;
}

class KalshiListing : public ::testing::Test {
protected:
    KalshiListing() : clock(listingNow) {
        HTTPClient::Options options;
        options.sleeper = sleeper;
        Endpoints endpoints;
        endpoints.kalshiAPI = fake.baseURL();
        client = std::make_unique<KalshiClient>(HTTPClient(options), endpoints, clock);
    }

    std::vector<Market> list(int limit = 200, int perSeries = 12, std::optional<std::string> cursor = std::nullopt) {
        auto listing = client->markets(limit, cursor, perSeries);
        EXPECT_EQ(listing.cursor, std::nullopt);
        return listing.markets;
    }

    FakeKalshi fake;
    testing::FakeClock clock;
    testing::FakeSleeper sleeper;
    std::unique_ptr<KalshiClient> client;
};

TEST_F(KalshiListing, ListsTheOpenMarketsByDollarVolumeWithTheirDetails) {
    fake.loadFixture("kalshi/listing.json");
    const auto markets = list();

    EXPECT_EQ(tickers(markets), (std::vector<std::string>{"KXBTCD-25DEC1417-T100000", "KXNFLGAME-25DEC14BUFNE-NE",
                                                          "KXNFLGAME-25DEC14BUFNE-BUF", "KXNBAGAME-25DEC20LALBOS-LAL",
                                                          "KXOSCARS-26-PTA", "LEGACY-MKT"}));

    const Market& bitcoin = markets[0];
    EXPECT_EQ(bitcoin.question, "Bitcoin price on Dec 14 at 5pm EST? — $100,000 or above");
    EXPECT_EQ(bitcoin.category, "Crypto");
    EXPECT_EQ(bitcoin.takerFeeRate, 0.035);
    EXPECT_DOUBLE_EQ(bitcoin.outcomes[0].price, 0.41);
    EXPECT_EQ(bitcoin.liquidity, 25000);
    EXPECT_EQ(bitcoin.eventTitle, std::nullopt);
    EXPECT_EQ(bitcoin.gameStatus, std::nullopt);

    const Market& home = markets[1];
    EXPECT_EQ(home.question, "Buffalo at New England: will New England win?");
    EXPECT_EQ(home.outcomes[0].name, "New England");
    EXPECT_EQ(home.outcomes[1].name, "Buffalo");
    EXPECT_EQ(home.takerFeeRate, 0.07);
    EXPECT_EQ(home.gameStatus, GameStatus::live);
    EXPECT_EQ(home.gameStartTime, DateParsing::parse("2025-12-14T18:00:00Z"));
    EXPECT_EQ(markets[2].endDate, DateParsing::parse("2025-12-15T03:00:00Z"));
    EXPECT_EQ(markets[2].liquidity, 25000);

    // The other side failed the quote filter but still names the second outcome.
    const Market& laker = markets[3];
    EXPECT_EQ(laker.question, "Los Angeles L at Boston: will Los Angeles L win?");
    EXPECT_EQ(laker.outcomes[1].name, "Boston");
    EXPECT_EQ(laker.gameStatus, GameStatus::upcoming);
    EXPECT_EQ(laker.gameStartTime, std::nullopt);

    EXPECT_EQ(markets[4].category, "Entertainment");  // no series details: the record's own
    EXPECT_EQ(markets[4].takerFeeRate, 0.07);
    EXPECT_EQ(markets[5].eventSlug, std::nullopt);

    // Without a cursor the general request carries none.
    for (const auto& page : fake.requests(Endpoint::marketPages)) EXPECT_EQ(page.queryValue("cursor"), std::nullopt);
}

TEST_F(KalshiListing, ACancelledListingStopsWithoutRequests) {
    fake.loadFixture("kalshi/listing.json");
    CancelToken cancel;
    cancel.cancel();
    EXPECT_THROW(client->markets(200, std::nullopt, 12, cancel), Cancelled);
    EXPECT_EQ(fake.server().requestCount(), 0u);
}

TEST_F(KalshiListing, CancellingWhileRequestsAreInFlightStopsTheListingAtOnce) {
    fake.loadFixture("kalshi/listing.json");
    // Every market page is held for a minute (or until the fake goes away): only cancelling can
    // end the listing before a reply comes.
    fake.setLatency(FakeKalshi::on(Endpoint::marketPages), std::chrono::minutes(1));
    CancelToken cancel;
    std::exception_ptr failure;
    std::thread listing([&] {
        try {
            client->markets(200, std::nullopt, 12, cancel);
        } catch (...) {
            failure = std::current_exception();
        }
    });
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (fake.peakInFlight(Endpoint::marketPages) < 1 && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_GE(fake.peakInFlight(Endpoint::marketPages), 1) << "no request reached the fake";
    cancel.cancel();
    listing.join();

    ASSERT_TRUE(failure);
    EXPECT_THROW(std::rethrow_exception(failure), Cancelled);
    EXPECT_TRUE(fake.spans(Endpoint::marketPages).empty()) << "the listing waited for a reply";
    // Nothing past the first batch of eight was asked for.
    const auto& featured = KalshiClient::featuredSeries();
    const std::set<std::string> firstBatch(featured.begin(), featured.begin() + 8);
    for (const auto& request : fake.requests(Endpoint::marketPages)) {
        EXPECT_TRUE(firstBatch.count(request.queryValue("series_ticker").value_or(""))) << request.path;
    }
    EXPECT_TRUE(fake.requests(Endpoint::series).empty());
    EXPECT_TRUE(fake.requests(Endpoint::events).empty());
}

TEST_F(KalshiListing, SendsTheFixedRequestPlan) {
    fake.loadFixture("kalshi/listing.json");
    list(200, 12, "0");  // a cursor the venue issued: its first page

    const auto pages = fake.requests(Endpoint::marketPages);
    ASSERT_EQ(pages.size(), 38u);
    std::multiset<std::string> expectedSeries(KalshiClient::featuredSeries().begin(),
                                              KalshiClient::featuredSeries().end());
    expectedSeries.insert("<none>");
    EXPECT_EQ(queryValues(pages, "series_ticker"), expectedSeries);
    EXPECT_EQ(KalshiClient::featuredSeries().size(), 37u);
    for (const auto& page : pages) {
        EXPECT_EQ(page.queryValue("status"), "open");
        EXPECT_EQ(page.queryValue("limit"), "1000");
        if (page.queryValue("series_ticker")) {
            EXPECT_EQ(page.query.size(), 3u);
        } else {
            EXPECT_EQ(page.queryValue("cursor"), "0");
            EXPECT_EQ(page.queryValue("mve_filter"), "exclude");
        }
    }

    // Series details and events only for the series of selected markets: not KXCPI, whose
    // only market failed the quote filter, and nothing for the market without an event.
    const std::multiset<std::string> selectedSeries{"KXBTCD", "KXNBAGAME", "KXNFLGAME", "KXOSCARS"};
    std::multiset<std::string> seriesPaths;
    for (const auto& request : fake.requests(Endpoint::series)) seriesPaths.insert(request.path);
    EXPECT_EQ(seriesPaths, (std::multiset<std::string>{"/trade-api/v2/series/KXBTCD", "/trade-api/v2/series/KXNBAGAME",
                                                        "/trade-api/v2/series/KXNFLGAME",
                                                        "/trade-api/v2/series/KXOSCARS"}));
    const auto events = fake.requests(Endpoint::events);
    EXPECT_EQ(queryValues(events, "series_ticker"), selectedSeries);
    for (const auto& request : events) {
        EXPECT_EQ(request.queryValue("status"), "open");
        EXPECT_EQ(request.queryValue("limit"), "200");
    }

    // One milestone request: the game of today; the game of the 20th is not asked about.
    const auto milestones = fake.requests(Endpoint::milestones);
    ASSERT_EQ(milestones.size(), 1u);
    EXPECT_EQ(milestones[0].queryValue("related_event_ticker"), "KXNFLGAME-25DEC14BUFNE");
    EXPECT_EQ(milestones[0].queryValue("limit"), "10");
    EXPECT_TRUE(fake.requests(Endpoint::other).empty());
}

TEST_F(KalshiListing, RunsEachKindOfRequestInBatchesOfEight) {
    // Twenty series with one selected market each: 20 series and 20 event requests, and 20
    // game milestones.
    for (int i = 0; i < 20; ++i) {
        const std::string event = fmt::format("KXS{:02}GAME-25DEC14AB", i);
        fake.addMarket(quoted(event + "-A", 0.50, 0.52, 500 + i, event));
        fake.addSeries({{"ticker", fmt::format("KXS{:02}GAME", i)}});
    }
    fake.setLatency(std::chrono::milliseconds(5));
    // The first page of the first batch is slow: no page of the second batch may start before it ends.
    fake.setLatency(FakeKalshi::seriesPage("KXNFLGAME"), std::chrono::milliseconds(40));

    EXPECT_EQ(list().size(), 20u);

    for (const auto endpoint : {Endpoint::marketPages, Endpoint::series, Endpoint::events, Endpoint::milestones}) {
        SCOPED_TRACE(static_cast<int>(endpoint));
        EXPECT_LE(fake.peakInFlight(endpoint), 8);
        EXPECT_GE(fake.peakInFlight(endpoint), 2);
    }
    EXPECT_EQ(fake.requests(Endpoint::series).size(), 20u);
    EXPECT_EQ(fake.requests(Endpoint::events).size(), 20u);
    EXPECT_EQ(fake.requests(Endpoint::milestones).size(), 20u);
    EXPECT_LE(fake.server().peakConcurrency(), 16);

    const auto& featured = KalshiClient::featuredSeries();
    const std::set<std::string> secondBatch(featured.begin() + 8, featured.begin() + 16);
    std::optional<std::chrono::steady_clock::time_point> slowEnd;
    for (const auto& span : fake.spans(Endpoint::marketPages)) {
        if (span.request.queryValue("series_ticker") == "KXNFLGAME") slowEnd = span.end;
    }
    ASSERT_TRUE(slowEnd);
    for (const auto& span : fake.spans(Endpoint::marketPages)) {
        const auto series = span.request.queryValue("series_ticker");
        if (series && secondBatch.count(*series)) {
            EXPECT_GE(span.start, *slowEnd) << *series;
        }
    }
}

TEST_F(KalshiListing, ThrowsOnlyWhenEveryMarketRequestFailed) {
    // Every featured page fails with 404 and the general page, the last to arrive, with 410.
    fake.fail(FakeKalshi::generalPage(), 410);
    fake.fail(FakeKalshi::on(Endpoint::marketPages), 404);
    try {
        list();
        FAIL() << "the listing did not throw";
    } catch (const HTTPError& error) {
        EXPECT_EQ(error.status(), 410);
    }
    EXPECT_EQ(fake.requests(Endpoint::marketPages).size(), 38u);
    EXPECT_EQ(fake.server().requestCount(), 38u);
}

TEST_F(KalshiListing, AnyPageThatAnswersKeepsTheListingAlive) {
    struct Case {
        const char* name;
        std::function<void(FakeKalshi&)> setUp;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"37 fail, one answers with an empty page",
         [](FakeKalshi& fake) {
             fake.answer(FakeKalshi::seriesPage("KXRAIN"), FakeReply::json(R"({"markets":[],"cursor":""})"));
             fake.fail(FakeKalshi::on(Endpoint::marketPages), 404);
         },
         {}},
        {"only the general page answers",
         [](FakeKalshi& fake) {
             fake.addMarket(quoted("KXFED-25DEC-T4.00", 0.50, 0.52, 1000, "KXFED-25DEC"));
             fake.fail(FakeKalshi::seriesPage("KXFED"), 503);
             fake.fail([](const testing::RecordedRequest& r) { return r.queryValue("series_ticker").has_value(); },
                       404);
         },
         {"KXFED-25DEC-T4.00"}},
        {"a page with one unreadable market is dropped whole; the others still list",
         [](FakeKalshi& fake) {
             fake.addMarket(quoted("KXFED-25DEC-T4.00", 0.50, 0.52, 1000, "KXFED-25DEC"));
             fake.addMarket(quoted("KXBTCD-25DEC1417-T1", 0.50, 0.52, 2000, "KXBTCD-25DEC1417"));
             fake.answer(FakeKalshi::seriesPage("KXBTCD"),
                         FakeReply::json(Json{{"markets", {quoted("KXBTCD-25DEC1417-T1", 0.5, 0.52, 2000),
                                                           {{"title", "No ticker"}}}}}.dump()));
             fake.answer(FakeKalshi::generalPage(), FakeReply::json(R"({"markets":[{"title":"No ticker"}]})"));
         },
         {"KXFED-25DEC-T4.00"}},
        {"a page that is not JSON",
         [](FakeKalshi& fake) {
             fake.addMarket(quoted("KXFED-25DEC-T4.00", 0.50, 0.52, 1000, "KXFED-25DEC"));
             fake.answer(FakeKalshi::generalPage(), FakeReply::text("<html>busy</html>"));
         },
         {"KXFED-25DEC-T4.00"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeKalshi local;
        c.setUp(local);
        Endpoints endpoints;
        endpoints.kalshiAPI = local.baseURL();
        HTTPClient::Options options;
        options.sleeper = sleeper;
        const KalshiClient kalshi(HTTPClient(options), endpoints, clock);
        EXPECT_EQ(tickers(kalshi.markets(200, std::nullopt, 12).markets), c.expected);
        if (c.expected.empty()) {
            EXPECT_EQ(local.server().requestCount(), 38u);
        }
    }
}

TEST_F(KalshiListing, QuoteFilterKeepsTightActiveBooks) {
    struct Case {
        const char* ticker;
        double bid, ask;
        std::optional<double> volume24h;
        bool listed;
    };
    const Case cases[] = {
        {"SPREAD-0.45-0.55", 0.45, 0.55, 1000, false},  // 0.10000000000000003 as doubles
        {"SPREAD-0.50-0.60", 0.50, 0.60, 1000, true},
        {"VOLUME-100", 0.50, 0.52, 100, true},
        {"VOLUME-99.9", 0.50, 0.52, 99.9, false},
        {"VOLUME-NONE", 0.50, 0.52, std::nullopt, false},
        {"BID-0", 0.0, 0.05, 1000, false},
        {"ASK-1", 0.95, 1.0, 1000, false},
        {"CROSSED", 0.52, 0.50, 1000, false},
    };
    for (const auto& c : cases) fake.addMarket(quoted(c.ticker, c.bid, c.ask, c.volume24h));
    const auto listed = tickers(list());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ticker);
        EXPECT_EQ(std::count(listed.begin(), listed.end(), c.ticker), c.listed ? 1 : 0);
    }
}

TEST_F(KalshiListing, DeduplicatesSortsStablyAndCapsEachSeries) {
    // The featured page carries a record that fails the filter; the general page's copy passes.
    fake.answer(FakeKalshi::seriesPage("KXBTCD"),
                FakeReply::json(Json{{"markets", {quoted("KXBTCD-25DEC14-T1", 0.30, 0.60, 5000, "KXBTCD-25DEC14")}}}.dump()));
    fake.addMarket(quoted("KXBTCD-25DEC14-T1", 0.50, 0.52, 5000, "KXBTCD-25DEC14"));
    // Thirteen markets of one series with the same dollar volume, in catalogue order.
    for (int i = 0; i < 13; ++i)
        fake.addMarket(quoted(fmt::format("KXFED-25DEC-T{:02}", i), 0.50, 0.52, 200, "KXFED-25DEC"));

    const auto listed = tickers(list());
    ASSERT_EQ(listed.size(), 13u);
    EXPECT_EQ(listed[0], "KXBTCD-25DEC14-T1");
    for (int i = 0; i < 12; ++i) EXPECT_EQ(listed[static_cast<std::size_t>(i) + 1], fmt::format("KXFED-25DEC-T{:02}", i));

    struct Case {
        const char* name;
        int limit, perSeries;
        std::size_t count;
    };
    const Case cases[] = {{"limit below the total", 5, 12, 5}, {"one per series", 200, 1, 2},
                          {"no series allowance", 200, 0, 0}, {"no limit", 0, 12, 0}, {"negative cap", 200, -1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(list(c.limit, c.perSeries).size(), c.count);
    }
}

TEST_F(KalshiListing, SiblingsIncludeMarketsPastTheLimitOrTheCap) {
    // By dollar volume: Bitcoin, New England, Buffalo, ... The Buffalo side is left out either
    // way, yet it still names the second outcome of the New England market.
    fake.loadFixture("kalshi/listing.json");
    struct Case {
        const char* name;
        int limit, perSeries;
    };
    const Case cases[] = {{"the other side falls past the limit", 2, 12},
                          {"the other side falls past the series cap", 200, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto markets = list(c.limit, c.perSeries);
        const auto listed = tickers(markets);
        EXPECT_EQ(std::count(listed.begin(), listed.end(), "KXNFLGAME-25DEC14BUFNE-BUF"), 0);
        const auto home = std::find(listed.begin(), listed.end(), "KXNFLGAME-25DEC14BUFNE-NE");
        ASSERT_NE(home, listed.end());
        const Market& market = markets[static_cast<std::size_t>(home - listed.begin())];
        EXPECT_EQ(market.question, "Buffalo at New England: will New England win?");
        EXPECT_EQ(market.outcomes[1].name, "Buffalo");
    }
}

TEST_F(KalshiListing, FailedSeriesAndEventRequestsLeaveMarketsPlain) {
    fake.loadFixture("kalshi/listing.json");
    fake.fail(FakeKalshi::on(Endpoint::series), 404);
    fake.fail(FakeKalshi::on(Endpoint::events), 500);
    const auto markets = list();
    ASSERT_EQ(markets.size(), 6u);
    EXPECT_EQ(markets[0].takerFeeRate, 0.07);
    EXPECT_EQ(markets[0].category, std::nullopt);
    EXPECT_EQ(markets[1].question, "Buffalo at New England Winner?");
    EXPECT_EQ(markets[1].eventTitle, std::nullopt);
    // Game times do not depend on the event details.
    EXPECT_EQ(markets[1].gameStatus, GameStatus::live);
    // 500s are retried by the HTTP client: three attempts per events request.
    EXPECT_EQ(fake.requests(Endpoint::events).size(), 12u);
}

TEST_F(KalshiListing, ASeriesKeyThatIsNotAPlainSegmentIsNeverPutInAPath) {
    fake.addMarket(quoted("ODD-1", 0.50, 0.52, 1000, "KX..%2F..?a=b#c-25DEC14"));
    fake.addMarket(quoted("DOTS-1", 0.50, 0.52, 900, "..-25DEC14"));
    const auto markets = list();
    EXPECT_EQ(markets.size(), 2u);
    EXPECT_TRUE(fake.requests(Endpoint::series).empty());
    EXPECT_TRUE(fake.requests(Endpoint::other).empty());
    // As a query value the key is encoded and arrives whole.
    EXPECT_EQ(queryValues(fake.requests(Endpoint::events), "series_ticker"),
              (std::multiset<std::string>{"..", "KX..%2F..?a=b#c"}));
}

}  // namespace
}  // namespace ondrika
