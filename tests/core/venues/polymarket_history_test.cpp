/*
 * Checks how settled markets and price histories are read from Polymarket, using a fake venue
 * whose server hands out queued replies and records each request. A test queues or sets a reply,
 * calls PolymarketHistory through the fake's client, then compares both the parsed result and the
 * query that was sent. Cases that need no request pass reply text straight to the parsers. Odd
 * reply text gives empty results, while a failed request or an unusable argument throws.
 */
#include "core/venues/polymarket_history.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/fake_polymarket.h"

namespace ondrika {
namespace {

using testing::FakePolymarket;
using testing::FakeReply;

// The three lists are dumped to text, so each field is a string that itself holds JSON: {"1", "0"}
// is sent as the string ["1","0"]. Passing nullopt as the question leaves the key out altogether.
Json market(std::vector<std::string> outcomes, std::vector<std::string> prices, std::vector<std::string> tokens,
            std::optional<std::string> question = "Will it happen?") {
    Json object = {{"outcomes", Json(outcomes).dump()},
                   {"outcomePrices", Json(prices).dump()},
                   {"clobTokenIds", Json(tokens).dump()}};
    if (question) object["question"] = *question;
    return object;
}

TEST(ResolvedMarkets, KeepsOnlyTwoOutcomeMarketsSettledAtZeroAndOne) {
    struct Case {
        const char* name;
        Json market;
        std::optional<PolymarketHistory::ResolvedMarket> expected;
    };
    // An expected market holds the question, the first outcome's token and whether that first
    // outcome won, so prices 0 and 1 give false whatever the labels say. The settled prices must
    // be written exactly "1" and "0": "1.0" is refused although it is the same number.
    const Case cases[] = {
        {"first outcome won", market({"Yes", "No"}, {"1", "0"}, {"a", "b"}), {{"Will it happen?", "a", true}}},
        {"first outcome lost", market({"Yes", "No"}, {"0", "1"}, {"a", "b"}), {{"Will it happen?", "a", false}}},
        {"labels do not matter", market({"Lakers", "Celtics"}, {"0", "1"}, {"x", "y"}), {{"Will it happen?", "x", false}}},
        {"two winners", market({"Yes", "No"}, {"1", "1"}, {"a", "b"}), std::nullopt},
        {"not settled", market({"Yes", "No"}, {"0.5", "0.5"}, {"a", "b"}), std::nullopt},
        {"a decimal one", market({"Yes", "No"}, {"1.0", "0"}, {"a", "b"}), std::nullopt},
        {"three outcomes", market({"A", "B", "C"}, {"1", "0", "0"}, {"a", "b", "c"}), std::nullopt},
        {"one token", market({"Yes", "No"}, {"1", "0"}, {"a"}), std::nullopt},
        {"no question", market({"Yes", "No"}, {"1", "0"}, {"a", "b"}, std::nullopt), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = PolymarketHistory::parseResolved(Json::array({c.market}).dump());
        if (c.expected) {
            // A failed size check has to end the test here, because the next line reads element 0.
            ASSERT_EQ(parsed.size(), 1u);
            EXPECT_EQ(parsed[0], *c.expected);
        } else {
            EXPECT_TRUE(parsed.empty());
        }
    }
    // An object in place of the list, or text that is no JSON, gives an empty result and does not
    // throw.
    EXPECT_TRUE(PolymarketHistory::parseResolved("{}").empty());
    EXPECT_TRUE(PolymarketHistory::parseResolved("not json").empty());
}

TEST(ResolvedMarkets, AsksForClosedMarketsByVolumeAndFollowsTheCursor) {
    FakePolymarket venue;
    // Two replies wait on the same path: the first call takes the page with the cursor, the second
    // the empty last page.
    venue.server().enqueue("/markets/keyset",
                           FakeReply::json(Json{{"markets", Json::array({market({"Yes", "No"}, {"1", "0"}, {"a", "b"})})},
                                                {"next_cursor", "NEXT"}}
                                               .dump()));
    venue.server().enqueue("/markets/keyset", FakeReply::json(R"({"markets": [], "next_cursor": ""})"));
    const auto client = venue.client();

    // The fraction is cut off before sending: 20000.9 goes out as "20000", as the query check
    // below shows.
    const auto first = PolymarketHistory::resolvedMarkets(client, std::nullopt, 100, 20000.9);
    EXPECT_EQ(first.markets.size(), 1u);
    EXPECT_EQ(first.next, "NEXT");
    const auto second = PolymarketHistory::resolvedMarkets(client, "NEXT", 100, 20000);
    EXPECT_TRUE(second.markets.empty());
    EXPECT_EQ(second.next, std::nullopt) << "an empty cursor ends the listing";

    const auto requests = venue.server().requests("/markets/keyset");
    ASSERT_EQ(requests.size(), 2u);
    using Items = std::vector<std::pair<std::string, std::string>>;
    // The whole query is compared, so this also proves that the first request carries no
    // after_cursor.
    EXPECT_EQ(requests[0].query, (Items{{"ascending", "false"}, {"closed", "true"}, {"limit", "100"},
                                        {"order", "endDate"}, {"volume_num_min", "20000"}}));
    EXPECT_EQ(requests[1].queryValue("after_cursor"), "NEXT");
}

TEST(ResolvedMarkets, OddRepliesGiveAnEmptyLastPage) {
    const char* replies[] = {"[]", "not json", R"({"markets": "none", "next_cursor": 5})", R"({"next_cursor": null})"};
    for (const char* reply : replies) {
        SCOPED_TRACE(reply);
        // A new fake for each reply keeps queued replies and recorded requests from leaking into
        // the next case.
        FakePolymarket venue;
        venue.server().enqueue("/markets/keyset", FakeReply::json(reply));
        const auto page = PolymarketHistory::resolvedMarkets(venue.client(), std::nullopt, 100, 20000);
        EXPECT_TRUE(page.markets.empty());
        EXPECT_EQ(page.next, std::nullopt);
    }
}

TEST(ResolvedMarkets, AVolumeThatIsNotAWholeNumberSendsNothing) {
    FakePolymarket venue;
    // A fraction such as 20000.9 can be cut, but none of these three fits a signed 64-bit integer:
    // NaN is no number, 1e300 is far too large and -1e19 lies below about -9.22e18. The throw must
    // come before any request, hence the count of 0.
    for (const double volume : {std::nan(""), 1e300, -1e19}) {
        EXPECT_THROW(PolymarketHistory::resolvedMarkets(venue.client(), std::nullopt, 100, volume), Error);
    }
    EXPECT_EQ(venue.server().requestCount(), 0u);
}

TEST(ResolvedMarkets, AFailedPageThrowsTheClientsError) {
    FakePolymarket venue;
    // The body alone would read as an empty last page, so it is the 404 status that must raise the
    // error.
    venue.server().enqueue("/markets/keyset", FakeReply::json("{}", 404));
    EXPECT_THROW(PolymarketHistory::resolvedMarkets(venue.client(), std::nullopt, 100, 20000), HTTPError);
}

TEST(PriceHistory, EachReadAsksForItsIntervalAndFidelity) {
    FakePolymarket venue;
    venue.setPriceHistory("tok", Json::array({{{"t", 1700000000}, {"p", 0.25}}}));
    const auto client = venue.client();
    // A fixed "now" makes the ages exact, so the cases can sit right on a boundary.
    const TimePoint now = fromSecondsSinceEpoch(1800000000);
    const auto ago = [&](double seconds) { return fromSecondsSinceEpoch(1800000000 - seconds); };
    // Returns a call to run later. openedAt and now are copied because the parameter is gone by
    // then; client is held by reference and outlives the cases.
    const auto chart = [&](std::optional<TimePoint> openedAt) {
        return [&client, openedAt, now] { return PolymarketHistory::chartHistory(client, "tok", openedAt, now); };
    };
    struct Case {
        const char* name;
        std::function<std::vector<PricePoint>()> read;
        const char* interval;
        const char* fidelity;
    };
    // An age below 86400 seconds charts "1d", below 604800 "1w", and anything older or unknown
    // "1m"; 86399 and 86400 fall on either side of the first limit. The clock's two extremes check
    // that the age does not wrap round: the earliest instant counts as very old, the latest as not
    // yet open.
    const Case cases[] = {
        {"whole history", [&] { return PolymarketHistory::priceHistory(client, "tok", 360); }, "max", "360"},
        {"last day", [&] { return PolymarketHistory::dayHistory(client, "tok"); }, "1d", "10"},
        {"last month", [&] { return PolymarketHistory::recentHistory(client, "tok"); }, "1m", "240"},
        // The chart's span follows the market's age at "now".
        {"chart, opening unknown", chart(std::nullopt), "1m", "60"},
        {"chart, opened 23 hours ago", chart(ago(23 * 3600)), "1d", "5"},
        {"chart, opened a second short of a day ago", chart(ago(86399)), "1d", "5"},
        {"chart, opened exactly a day ago", chart(ago(86400)), "1w", "15"},
        {"chart, opened six days ago", chart(ago(6 * 86400)), "1w", "15"},
        {"chart, opened exactly a week ago", chart(ago(604800)), "1m", "60"},
        {"chart, opened a year ago", chart(ago(365 * 86400.0)), "1m", "60"},
        {"chart, opens in an hour: a negative age", chart(ago(-3600)), "1d", "5"},
        {"chart, opened at the clock's first instant", chart(TimePoint::min()), "1m", "60"},
        {"chart, opens at the clock's last instant", chart(TimePoint::max()), "1d", "5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Forgets the previous case's request, so that exactly one is recorded and requests[0]
        // belongs to this case.
        venue.server().resetRecords();
        const auto points = c.read();
        ASSERT_EQ(points.size(), 1u);
        EXPECT_EQ(points[0], (PricePoint{fromSecondsSinceEpoch(1700000000), 0.25}));
        const auto requests = venue.server().requests("/prices-history");
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].queryValue("market"), "tok");
        EXPECT_EQ(requests[0].queryValue("interval"), c.interval);
        EXPECT_EQ(requests[0].queryValue("fidelity"), c.fidelity);
    }
}

TEST(PriceHistory, AFailedChartReadThrowsTheClientsError) {
    FakePolymarket venue;
    venue.server().enqueue("/prices-history", FakeReply::json(R"({"error":"invalid token"})", 400));
    EXPECT_THROW(PolymarketHistory::chartHistory(venue.client(), "tok", std::nullopt, fromSecondsSinceEpoch(0)),
                 HTTPError);
    EXPECT_EQ(venue.server().requests("/prices-history").size(), 1u) << "a 400 is not tried again";
}

TEST(PriceHistory, ParsingSkipsPointsThatAreNotTwoNumbers) {
    const auto points = PolymarketHistory::parseHistory(
        R"({"history": [{"t": 100, "p": 0.5}, {"t": 200, "p": "0.6"}, {"t": 300.5, "p": 0.7}, {"p": 0.8},
                        {"t": 50, "p": 0.1}]})");
    // The points at 200 (price as text) and the one without "t" are gone. The point at 50 stays
    // last, since nothing is sorted.
    const std::vector<PricePoint> expected = {
        {fromSecondsSinceEpoch(100), 0.5}, {fromSecondsSinceEpoch(300.5), 0.7}, {fromSecondsSinceEpoch(50), 0.1}};
    EXPECT_EQ(points, expected) << "reply order kept, a fractional second kept";
    for (const char* odd : {"[]", "{}", R"({"history": {}})", R"({"history": [1, 2]})", "nonsense"}) {
        SCOPED_TRACE(odd);
        EXPECT_TRUE(PolymarketHistory::parseHistory(odd).empty());
    }
}

}  // namespace
}  // namespace ondrika
