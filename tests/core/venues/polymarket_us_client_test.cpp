/*
 * Runs the Polymarket US client against a fake server and checks both what the client returns and
 * which requests reached the venue. Each test fills a FakePolymarketUS with events, quotes or
 * forced replies, takes a client from it, and then reads the recorded requests back. The listing
 * tests follow one path: event list, price sort, cuts, then quotes laid over the leading markets.
 * The others cover a single event, a single market, a bare quote, slug encoding and cancellation.
 * Records pile up in the fake, so a test that counts requests after earlier calls must reset them
 * first.
 */
#include <gtest/gtest.h>

#include <set>

#include "core/venues/polymarket_us_client.h"
#include "support/decode_failure.h"
#include "support/fake_polymarket_us.h"
#include "support/thrown.h"

namespace ondrika {
namespace {

using testing::fakeUSEvent;
using testing::fakeUSMarket;
using testing::fakeUSQuote;
using testing::FakePolymarketUS;
using testing::FakeReply;
using USEndpoint = FakePolymarketUS::Endpoint;
using Items = std::vector<std::pair<std::string, std::string>>;

// Reduces markets to their venue IDs, keeping order, so one vector comparison checks both
// selection and sorting.
std::vector<std::string> usSlugs(const std::vector<Market>& markets) {
    std::vector<std::string> result;
    for (const auto& market : markets) result.push_back(market.venueID);
    return result;
}

// A market priced at `yes` by the mid of a one-cent book.
Json priced(const std::string& slug, double yes) { return fakeUSMarket(slug, yes - 0.005, yes + 0.005); }

// Gives the slugs in the order the fake recorded the quote requests. Quotes of one round run at
// the same time, so that order can vary between runs and callers compare multisets. The
// dereference relies on each quote request carrying a slug.
std::vector<std::string> quotedSlugs(const FakePolymarketUS& venue) {
    std::vector<std::string> result;
    for (const auto& request : venue.requests(USEndpoint::quote)) result.push_back(*FakePolymarketUS::slugOf(request));
    return result;
}

// The enrich count is 0 throughout, so the expected order rests on the prices mapped from the
// event list alone. The two markets at 0.7 tie, and a-first must stay ahead of a-second as in the
// reply.
TEST(PolymarketUSListing, AsksForTheBusiestEventsAndCutsTheirMarkets) {
    FakePolymarketUS venue;
    // Event A's markets come in the order 0.2, 0.7, 0.7; B's 0.5, 0.9; C's one market.
    venue.addEvent(fakeUSEvent("a", "Event A", {priced("a-low", 0.2), priced("a-first", 0.7), priced("a-second", 0.7)}));
    // A string where an event object belongs is skipped without failing the listing. It still uses
    // up a place in the reply: asking for 2 events yields this entry and A, so B's markets are
    // absent from that case.
    venue.addEvent(Json("an event the gateway wrote wrongly"));
    venue.addEvent(fakeUSEvent("b", "Event B", {priced("b-mid", 0.5), priced("b-high", 0.9)}));
    venue.addEvent(fakeUSEvent("c", "Event C", {priced("c-only", 0.4)}));

    // The three numbers go to markets() in this order. The limit applies after the per-event cut:
    // with 8 per event and a limit of 4, A gives three markets and B has room for b-high alone.
    struct Case {
        const char* name;
        int events, perEvent, limit;
        std::vector<std::string> markets;
    };
    const Case cases[] = {
        {"by price within each event, stable, events in reply order", 50, 8, 300,
         {"a-first", "a-second", "a-low", "b-high", "b-mid", "c-only"}},
        {"the cheapest market of an event is cut first", 50, 2, 300, {"a-first", "a-second", "b-high", "b-mid", "c-only"}},
        {"the limit cuts the last events' markets first", 50, 8, 4, {"a-first", "a-second", "a-low", "b-high"}},
        {"only the events asked for", 2, 8, 300, {"a-first", "a-second", "a-low"}},
        {"no market per event", 50, 0, 300, {}},
        {"a negative limit", 50, 8, -1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The venue is shared by the cases, so without this the single-request check would also
        // count the earlier cases' requests.
        venue.resetRecords();
        EXPECT_EQ(usSlugs(venue.client().markets(c.events, c.perEvent, c.limit, 0)), c.markets);
        const auto requests = venue.requests(USEndpoint::events);
        // Stops here on a wrong count, because the next check indexes the first request. One
        // request is expected even when the result must be empty, as with a limit of -1.
        ASSERT_EQ(requests.size(), 1u);
        // In name order, as the HTTP client sends them.
        EXPECT_EQ(requests[0].query, (Items{{"active", "true"},
                                            {"closed", "false"},
                                            {"limit", std::to_string(c.events)},
                                            {"orderBy", "volume"},
                                            {"orderDirection", "desc"}}));
        EXPECT_TRUE(venue.requests(USEndpoint::quote).empty());
    }
}

// Ten markets with nine to enrich make rounds of 4, 4 and 1, and m9 is left without a quote.
TEST(PolymarketUSListing, QuotesTheFirstMarketsInRoundsOfAtMostFour) {
    FakePolymarketUS venue;
    std::vector<Json> markets;
    for (int i = 0; i < 10; ++i) {
        const std::string slug = "m" + std::to_string(i);
        // Prices fall by 0.05 from 0.9 to 0.45, so sorting keeps the order and listed[i] is market
        // "m" + i. None equals the quoted 0.31, which lets the checks below tell a quoted market
        // from a mapped one.
        markets.push_back(priced(slug, 0.9 - i * 0.05));
        venue.setQuote(slug, fakeUSQuote(slug, 0.30, 0.32, "0.31", "5000"));
    }
    venue.addEvent(fakeUSEvent("e", "Event", markets));
    // The first round's quotes wait until four are in flight together; the third fails.
    const std::set<std::string> firstRound = {"m0", "m1", "m2", "m3"};
    // The predicate also sees requests without a slug; value_or turns those into an empty string,
    // which is not in the set, so they pass the gate.
    venue.gate([&](const testing::RecordedRequest& request) {
        return firstRound.count(FakePolymarketUS::slugOf(request).value_or("")) > 0;
    }, 4);
    venue.fail(FakePolymarketUS::quoteOf("m2"), 404);

    const auto listed = venue.client().markets(50, 10, 300, 9);

    ASSERT_EQ(listed.size(), 10u);
    EXPECT_EQ(venue.peakInFlight(USEndpoint::quote), 4);
    // A multiset ignores the order of arrival but still exposes a market quoted twice.
    const auto asked = quotedSlugs(venue);
    EXPECT_EQ(std::multiset<std::string>(asked.begin(), asked.end()),
              (std::multiset<std::string>{"m0", "m1", "m2", "m3", "m4", "m5", "m6", "m7", "m8"}));
    // No quote of a later round starts before every quote of the first has been answered.
    std::chrono::steady_clock::time_point firstRoundEnd;
    // Takes the latest end within the first round, so the check covers its slowest quote and not
    // just the last one recorded.
    for (const auto& span : venue.spans(USEndpoint::quote)) {
        if (firstRound.count(*FakePolymarketUS::slugOf(span.request))) firstRoundEnd = std::max(firstRoundEnd, span.end);
    }
    for (const auto& span : venue.spans(USEndpoint::quote)) {
        const auto slug = *FakePolymarketUS::slugOf(span.request);
        if (!firstRound.count(slug)) {
            EXPECT_GE(span.start, firstRoundEnd) << slug;
        }
    }

    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        const Market& market = listed[static_cast<std::size_t>(i)];
        // m2 keeps 0.8 and m9 keeps 0.45. The failed quote must neither shift its neighbours nor
        // fail the listing.
        if (i == 2 || i == 9) {
            // A failed quote, and one past the enriched count, leave the market as mapped.
            EXPECT_NEAR(market.leadPrice(), 0.9 - i * 0.05, 1e-12);
            EXPECT_EQ(market.volumeTotal, 0);
            EXPECT_EQ(market.liquidity, 0);
        } else {
            EXPECT_NEAR(market.leadPrice(), 0.31, 1e-12);
            EXPECT_EQ(market.bestBid, 0.30);
            // With these numbers the volume is 1550 and the liquidity is 30 + 64 = 94.
            EXPECT_NEAR(market.volumeTotal, 5000 * 0.31, 1e-9) << "shares at the current price";
            EXPECT_NEAR(market.liquidity, 0.30 * 100 + 0.32 * 200, 1e-9);
        }
    }
}

// An enrich count of 60 against two markets must stop at the end of the list. The quote for x
// moves it from 0.6 to the mid of 0.7 and 0.72.
TEST(PolymarketUSListing, EnrichingMoreThanTheListQuotesEveryMarketOnce) {
    FakePolymarketUS venue;
    venue.addEvent(fakeUSEvent("e", "Event", {priced("x", 0.6), priced("y", 0.4)}));
    venue.setQuote("x", fakeUSQuote("x", 0.7, 0.72));
    const auto listed = venue.client().markets(50, 8, 300, 60);
    const auto asked = quotedSlugs(venue);
    EXPECT_EQ(std::multiset<std::string>(asked.begin(), asked.end()), (std::multiset<std::string>{"x", "y"}));
    EXPECT_NEAR(listed[0].leadPrice(), 0.71, 1e-12);
    EXPECT_NEAR(listed[1].leadPrice(), 0.4, 1e-12);  // its quote was not found
}

// Unlike a failed quote, which is tolerated, a failed event list leaves nothing to return, so the
// error reaches the caller.
TEST(PolymarketUSListing, AnUnreadableEventListFailsTheListing) {
    struct Case {
        const char* name;
        FakeReply reply;
        // Counts every attempt including the first, so the 503 case means two retries.
        int requests;
    };
    const Case cases[] = {
        {"a status that is retried", FakeReply::json("{}", 503), 3},
        {"a status that is not", FakeReply::json(R"({"code":5})", 404), 1},
        {"not JSON", FakeReply::text("<html>busy</html>"), 1},
        {"no event list", FakeReply::json(R"({"data":[]})"), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fake per case keeps the forced reply and the request records of one case out of
        // the next.
        FakePolymarketUS venue;
        venue.answer(FakePolymarketUS::on(USEndpoint::events), c.reply);
        EXPECT_THROW(venue.client().markets(50, 8, 300, 60), Error);
        EXPECT_EQ(venue.requests(USEndpoint::events).size(), static_cast<std::size_t>(c.requests));
    }
}

TEST(PolymarketUSEvent, GivesTheEventsMarketsInItsOrderWithoutQuotes) {
    FakePolymarketUS venue;
    venue.loadFixture("polymarket_us/events.json");
    // This quote has a mid of 0.15, so the 0.71 expected below shows that it was not applied.
    venue.setQuote("fed-march-hold", fakeUSQuote("fed-march-hold", 0.1, 0.2));
    const auto markets = venue.client().eventMarkets("fed-decision-march-2026");
    EXPECT_EQ(usSlugs(markets), (std::vector<std::string>{"fed-march-hold", "fed-march-cut-25"}));
    EXPECT_NEAR(markets[0].leadPrice(), 0.71, 1e-12);
    EXPECT_EQ(markets[0].volumeTotal, 0);
    EXPECT_EQ(markets[0].eventSlug, "fed-decision-march-2026");
    EXPECT_EQ(markets[0].question, "Fed decision in March — No change");
    EXPECT_TRUE(venue.requests(USEndpoint::quote).empty());
    const auto requests = venue.requests(USEndpoint::event);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/v1/events/slug/fed-decision-march-2026");

    const auto unknown = testing::thrown<HTTPError>([&] { venue.client().eventMarkets("unknown"); });
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->status(), 404);
    // The reply is valid JSON but holds a string where the event object belongs. The decode
    // failure must name that key as its path.
    venue.answer(FakePolymarketUS::on(USEndpoint::event), FakeReply::json(R"({"event":"gone"})"));
    const auto failure = testing::decodeFailure([&] { venue.client().eventMarkets("fed-decision-march-2026"); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->path(), "event");
}

TEST(PolymarketUSMarket, ReadsOneMarketAloneWithItsQuote) {
    FakePolymarketUS venue;
    venue.loadFixture("polymarket_us/events.json");
    // The quote's mid is 0.26 while the fixture alone maps to 0.27, so the price shows whether the
    // quote was used.
    venue.setQuote("fed-march-cut-25", fakeUSQuote("fed-march-cut-25", 0.25, 0.27, "0.26", "900"));

    const auto market = venue.client().market("fed-march-cut-25");
    ASSERT_TRUE(market);
    // Read without its event: its own question and title, no event fields.
    EXPECT_EQ(market->question, "Fed decision in March — 25 bps cut");
    EXPECT_EQ(market->eventSlug, std::nullopt);
    EXPECT_EQ(market->eventTitle, std::nullopt);
    EXPECT_NEAR(market->leadPrice(), 0.26, 1e-12);
    EXPECT_NEAR(market->volumeTotal, 900 * 0.26, 1e-9);
    EXPECT_EQ(venue.requests(USEndpoint::market)[0].target, "/v1/market/slug/fed-march-cut-25");
    EXPECT_EQ(venue.requests(USEndpoint::quote)[0].target, "/v1/markets/fed-march-cut-25/bbo");

    // A failing quote leaves the market as mapped.
    venue.fail(FakePolymarketUS::on(USEndpoint::quote), 404);
    const auto unquoted = venue.client().market("fed-march-cut-25");
    ASSERT_TRUE(unquoted);
    EXPECT_NEAR(unquoted->leadPrice(), 0.27, 1e-12);

    // Hidden and closed markets are none, without a quote request.
    venue.resetRecords();
    EXPECT_EQ(venue.client().market("fed-march-hike"), std::nullopt);
    EXPECT_EQ(venue.client().market("fed-march-cut-50"), std::nullopt);
    EXPECT_TRUE(venue.requests(USEndpoint::quote).empty());
    // An unknown slug throws, whereas a market that exists but is hidden or closed comes back as
    // nullopt.
    EXPECT_THROW(venue.client().market("unknown"), HTTPError);
}

// Asked for directly, a quote reports its failure. Market reads and listings swallow the same
// failure and keep the mapped price.
TEST(PolymarketUSQuote, FailsOnABadReply) {
    FakePolymarketUS venue;
    venue.setQuote("m", fakeUSQuote("m", 0.4, 0.5));
    EXPECT_EQ(venue.client().bbo("m").bestAsk, 0.5);
    EXPECT_THROW(venue.client().bbo("n"), HTTPError);
    venue.answer(FakePolymarketUS::quoteOf("m"), FakeReply::json(R"({"marketData":[]})"));
    const auto failure = testing::decodeFailure([&] { venue.client().bbo("m"); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->path(), "marketData");
}

TEST(PolymarketUSSlugs, ASlugIsAlwaysOnePathSegment) {
    // Slugs may come from a pasted link: whatever they hold stays one segment of the path the
    // client meant, and adds no query.
    struct Case {
        const char* slug;
        // The expected encoding, byte by byte: a percent sign becomes %25, so a slug that looks
        // encoded already is not taken as such, and the two UTF-8 bytes of é are escaped
        // separately. Three dots pass unchanged, since just "." and ".." have a special meaning in
        // a path.
        const char* segment;
    };
    const Case cases[] = {
        {"a/b c", "a%2Fb%20c"},
        {"../../v1/events", "..%2F..%2Fv1%2Fevents"},
        {"x?limit=1#y", "x%3Flimit%3D1%23y"},
        {"%2F..%2F", "%252F..%252F"},
        {"caf\xC3\xA9", "caf%C3%A9"},
        {"...", "..."},
        {"a.b_c~d-e", "a.b_c~d-e"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slug);
        FakePolymarketUS venue;
        venue.addEvent(fakeUSEvent(c.slug, "Event", {priced(c.slug, 0.5)}));
        venue.setQuote(c.slug, fakeUSQuote(c.slug, 0.4, 0.5));
        const auto client = venue.client();
        EXPECT_EQ(usSlugs(client.eventMarkets(c.slug)), (std::vector<std::string>{c.slug}));
        EXPECT_TRUE(client.market(c.slug));
        // Checks the round trip for every request of both calls: the slug read back from the path
        // equals the one passed in.
        for (const auto& request : venue.server().requests()) {
            EXPECT_EQ(FakePolymarketUS::slugOf(request), c.slug) << request.target;
            EXPECT_TRUE(request.query.empty()) << request.target;
        }
        EXPECT_EQ(venue.requests(USEndpoint::event).at(0).target, std::string("/v1/events/slug/") + c.segment);
        // This quote request comes from market(), as eventMarkets() sends none.
        EXPECT_EQ(venue.requests(USEndpoint::quote).at(0).target, std::string("/v1/markets/") + c.segment + "/bbo");
    }

    // What a URL would read as no segment or a step up is never sent.
    for (const char* slug : {"", ".", ".."}) {
        SCOPED_TRACE(slug);
        FakePolymarketUS venue;
        EXPECT_THROW(venue.client().eventMarkets(slug), HTTPError);
        EXPECT_THROW(venue.client().market(slug), HTTPError);
        EXPECT_THROW(venue.client().bbo(slug), HTTPError);
        EXPECT_EQ(venue.server().requestCount(), 0u);
    }
}

// The markets are built by hand and passed straight to enriched(), so no listing request blurs the
// count. The token is cancelled before the call, and Cancelled must escape: treated like an
// ordinary quote failure, it would return the markets unpriced as if all had gone well.
TEST(PolymarketUSSlugs, CancellingStopsTheQuotes) {
    FakePolymarketUS venue;
    std::vector<Market> markets;
    for (int i = 0; i < 8; ++i) {
        Market market;
        market.venue = Venue::polymarketUS;
        market.venueID = "m" + std::to_string(i);
        markets.push_back(market);
    }
    const CancelToken cancel;
    cancel.cancel();
    EXPECT_THROW(venue.client().enriched(markets, 8, cancel), Cancelled);
    EXPECT_EQ(venue.server().requestCount(), 0u);
}

}  // namespace
}  // namespace ondrika
