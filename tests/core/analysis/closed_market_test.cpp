/*
 * Checks the sentence shown for a link to a market that has closed, and that nothing comes back
 * when there is no such sentence to give. The first tests feed JSON straight to ClosedMarket:
 * reading string lists, describing one market, then describing an event from its markets. The
 * fixture tests go through ClosedMarket::explain, which picks the venue from the link, fetches the
 * data from loopback servers and builds the same sentences. They also check which requests were
 * sent, because several different paths end in the same empty result.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/analysis/closed_market.h"
#include "support/fake_kalshi.h"
#include "support/fake_polymarket.h"

namespace ondrika {
namespace {

using testing::FakeKalshi;
using testing::fakeKalshiMarket;
using testing::FakePolymarket;
using testing::FakeReply;
using testing::fakeMarket;
using KalshiEndpoint = FakeKalshi::Endpoint;

// Starts with the full stop that ends the sentence before it, so expected texts join it on
// directly.
const std::string kEnd = ". There's nothing left to trade on it.";

// The text for a market that is closed but has no readable winner. The name comes last, with no
// full stop after it.
std::string waiting(const std::string& name) {
    return "That market has closed and is waiting to settle, so there's nothing left to trade. \u201C" + name +
           "\u201D";
}

// A closed market of the market-data service; `extra` keys are merged in.
Json closedMarket(const std::string& question, const std::vector<std::string>& outcomes,
                  const std::vector<std::string>& prices, Json extra = Json::object()) {
    // The last argument marks the market as closed. The merge comes afterwards, so a row can
    // reopen the market with {"closed", false} or blank its question with null.
    Json market = fakeMarket("1", question, outcomes, prices, {}, true);
    market.update(extra);
    return market;
}

std::vector<JsonView> views(const JsonDocument& document) {
    std::vector<JsonView> result;
    for (const JsonView element : document.root().elements()) result.push_back(element);
    return result;
}

// Wraps plain JSON for the call under test. The documents are named locals so that they live until
// the call returns, since the views are taken from them.
std::optional<std::string> describeEvent(const Json& event, const Json& markets) {
    const JsonDocument eventDocument(event);
    const JsonDocument marketDocuments(markets);
    return ClosedMarket::describeEvent(eventDocument.root(), views(marketDocuments));
}

// A list may arrive as a JSON array or as text that holds one. Reading is all or nothing: a single
// element that is not a string empties the whole result, so names cannot slip out of step with
// their prices.
TEST(ClosedMarket, StringLists) {
    struct Case {
        const char* name;
        Json value;
        std::vector<std::string> expected;
    };
    // The second row's value is a JSON string whose content looks like an array, not an array
    // itself. It has to be parsed a second time to give the two names.
    const Case cases[] = {
        {"array of strings", Json::array({"Yes", "No"}), {"Yes", "No"}},
        {"JSON text of one", "[\"Lakers\",\"Celtics\"]", {"Lakers", "Celtics"}},
        {"empty array", Json::array(), {}},
        {"array holding a number", Json::array({"Yes", 1}), {}},
        {"text that is not a list", "Yes, No", {}},
        {"text of a list of numbers", "[1, 0]", {}},
        {"a number", 3, {}},
        {"null", nullptr, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const JsonDocument document(c.value);
        EXPECT_EQ(ClosedMarket::strings(document.root()), c.expected);
    }
    // A field that is absent reads the same as one that is null or malformed.
    EXPECT_TRUE(ClosedMarket::strings(std::nullopt).empty());
}

// One market at a time, with the page's title, the score and whether the page holds many markets
// passed in by hand. An empty result means that the market does not count as closed.
TEST(ClosedMarket, MarketSentences) {
    struct Case {
        const char* name;
        Json market;
        std::optional<std::string> title;
        std::optional<std::string> score;
        bool many;
        std::optional<std::string> expected;
    };
    // The winner is the first outcome priced at 0.99 or more: with 0.5, 0.99 and 1 it is B, not C.
    // Yes and no, in whatever case, give "settled", and other names give "won". The main-market
    // note needs both many markets and a title that differs from the question. Dropping "n/a"
    // leaves one price for two outcomes, so the market waits although Yes stands at 1. Closed must
    // be a JSON true, and the text "true" does not count.
    const Case cases[] = {
        {"yes/no market settled No", closedMarket("Will it snow in Boston in April?", {"Yes", "No"}, {"0", "1"}),
         std::nullopt, std::nullopt, false,
         "That market has closed: \u201CWill it snow in Boston in April?\u201D is over and it settled No" + kEnd},
        {"the winner as the venue spells it", closedMarket("Rain?", {"YES", "no"}, {"0.995", "0.005"}),
         std::nullopt, std::nullopt, false, "That market has closed: \u201CRain?\u201D is over and it settled YES" + kEnd},
        {"named outcomes win, with the score",
         closedMarket("Lakers vs. Celtics", {"Lakers", "Celtics"}, {"1", "0"}), "Lakers vs. Celtics",
         "112-104", true,
         "That market has closed: \u201CLakers vs. Celtics\u201D is over and Lakers won (final score 112-104)" + kEnd},
        {"main market of a page with another title",
         closedMarket("Spread: Lakers (-4.5)", {"Lakers", "Celtics"}, {"0", "1"}), "Lakers vs. Celtics",
         std::nullopt, true,
         "That market has closed: \u201CSpread: Lakers (-4.5)\u201D (the main market on that page) is over and "
         "Celtics won" + kEnd},
        {"one market on the page has no note", closedMarket("Spread", {"A", "B"}, {"0", "1"}), "Game",
         std::nullopt, false, "That market has closed: \u201CSpread\u201D is over and B won" + kEnd},
        {"the first price of 0.99 or more wins", closedMarket("Three", {"A", "B", "C"}, {"0.5", "0.99", "1"}),
         std::nullopt, std::nullopt, false, "That market has closed: \u201CThree\u201D is over and B won" + kEnd},
        {"no price high enough", closedMarket("Pending?", {"Yes", "No"}, {"0.5", "0.5"}), std::nullopt,
         std::nullopt, false, waiting("Pending?")},
        {"an unparsable price leaves the lists unequal",
         closedMarket("Broken?", {"Yes", "No"}, {"1", "n/a"}), std::nullopt, std::nullopt, false,
         waiting("Broken?")},
        {"no outcomes", closedMarket("Empty?", {}, {}), std::nullopt, std::nullopt, false, waiting("Empty?")},
        {"no question: the title names it",
         closedMarket("x", {"Yes", "No"}, {"1", "0"}, {{"question", nullptr}}), "Fed decision", std::nullopt,
         false, "That market has closed: \u201CFed decision\u201D is over and it settled Yes" + kEnd},
        {"no question and no title", closedMarket("x", {"Yes", "No"}, {"1", "0"}, {{"question", 7}}),
         std::nullopt, std::nullopt, false,
         "That market has closed: \u201CThis market\u201D is over and it settled Yes" + kEnd},
        {"open market", closedMarket("Open?", {"Yes", "No"}, {"1", "0"}, {{"closed", false}}), std::nullopt,
         std::nullopt, false, std::nullopt},
        {"closed written as text", closedMarket("Text?", {"Yes", "No"}, {"1", "0"}, {{"closed", "true"}}),
         std::nullopt, std::nullopt, false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const JsonDocument document(c.market);
        // Comparing optionals checks the sentence and the empty result in one step, so rows for
        // open markets need no branch of their own.
        EXPECT_EQ(ClosedMarket::describe(document.root(), c.title, c.score, c.many), c.expected);
    }
}

// An event is described in one of two ways. If it has several yes/no markets, no moneyline market
// and exactly one closed winner, the sentence names that winner. Otherwise one main market speaks
// for the page: the moneyline if there is one, or else the market with the most volume.
TEST(ClosedMarket, EventSentences) {
    // A closed yes/no market priced Yes at `yes` (1, 0 or 0.5) and No at the rest.
    const auto yesNo = [](const std::string& question, const std::string& yes, const std::string& volume = "10") {
        // A yes price of 1 gives no 0, and 0 gives 1. Another price, such as 0.5, is repeated for
        // both, which leaves the market without a winner.
        const std::string no = yes == "1" ? "0" : yes == "0" ? "1" : yes;
        return closedMarket(question, {"Yes", "No"}, {yes, no}, {{"volumeNum", volume}});
    };
    // Its volume of 5 is far below the 900 of the markets it is listed with, so picking it shows
    // that the type outranks the volume.
    const Json moneyline = closedMarket("Lakers vs. Celtics", {"Lakers", "Celtics"}, {"1", "0"},
                                        {{"sportsMarketType", "moneyline"}, {"volumeNum", 5}});
    // Has a title but no score, so sentences built from it carry no score note.
    const Json fed = {{"title", "Fed decision in June"}};
    struct Case {
        const char* name;
        Json event;
        // An array; one market is written Json::array({...}): braces around a single Json copy it
        // under clang and make an array of it under g++.
        Json markets;
        std::optional<std::string> expected;
    };
    // With two winners, volumes of 5, 50 and 7 make the middle market the main one. An open market
    // priced at 1 is no winner, which leaves none, and the closed market with volume 50 is
    // described. For mixed volumes, 12.75 as a number beats "12.5" as text, and "lots" counts as
    // 0. On equal volumes the earlier market stays, so the order of the list matters.
    const Case cases[] = {
        {"a game: the moneyline market with the score",
         {{"title", "Lakers vs. Celtics"}, {"score", "112-104"}},
         {yesNo("Spread: Lakers (-4.5)", "1", "900"), moneyline},
         "That market has closed: \u201CLakers vs. Celtics\u201D is over and Lakers won (final score 112-104)" + kEnd},
        {"one winner among yes/no markets", fed,
         {yesNo("Fed holds in June?", "0"), yesNo("Fed cuts 25 bps in June?", "1"), yesNo("Fed hikes in June?", "0")},
         "That page's markets have closed: \u201CFed decision in June\u201D settled on \u201CFed cuts 25 bps in "
         "June?\u201D" + kEnd},
        {"one winner, no title", Json::object(), {yesNo("A?", "0"), yesNo("B?", "1")},
         "That page's markets have closed: \u201Cthis event\u201D settled on \u201CB?\u201D" + kEnd},
        {"two winners: the main market by volume", fed,
         {yesNo("Fed holds?", "1", "5"), yesNo("Fed cuts?", "1", "50"), yesNo("Fed hikes?", "0", "7")},
         "That market has closed: \u201CFed cuts?\u201D (the main market on that page) is over and it settled Yes" +
             kEnd},
        {"no winner: the main market waits", fed,
         {yesNo("Fed holds?", "0.5", "5"), yesNo("Fed cuts?", "0.5", "50")}, waiting("Fed cuts?")},
        {"a winner that is not closed does not count", fed,
         {closedMarket("Fed holds?", {"Yes", "No"}, {"1", "0"}, {{"closed", false}, {"volumeNum", 1}}),
          yesNo("Fed cuts?", "0", "50")},
         "That market has closed: \u201CFed cuts?\u201D (the main market on that page) is over and it settled No" +
             kEnd},
        {"a moneyline market rules out the one-winner sentence", {{"title", "Lakers vs. Celtics"}},
         {yesNo("Over 210.5?", "1", "900"), yesNo("Under 210.5?", "0", "800"), moneyline},
         "That market has closed: \u201CLakers vs. Celtics\u201D is over and Lakers won" + kEnd},
        {"ties in volume keep the earlier market", fed,
         {yesNo("First?", "0.5", "50"), yesNo("Second?", "0.5", "50")}, waiting("First?")},
        {"volume as a number or text; unreadable as 0", fed,
         {closedMarket("Text?", {"A", "B"}, {"1", "0"}, {{"volumeNum", "12.5"}}),
          closedMarket("Number?", {"A", "B"}, {"1", "0"}, {{"volumeNum", 12.75}}),
          closedMarket("Junk?", {"A", "B"}, {"1", "0"}, {{"volumeNum", "lots"}})},
         "That market has closed: \u201CNumber?\u201D (the main market on that page) is over and A won" + kEnd},
        {"a single yes/no market is no set", fed, Json::array({yesNo("Only?", "1")}),
         "That market has closed: \u201COnly?\u201D is over and it settled Yes" + kEnd},
        {"an empty score adds nothing", {{"title", "Game"}, {"score", ""}}, Json::array({moneyline}),
         "That market has closed: \u201CLakers vs. Celtics\u201D is over and Lakers won" + kEnd},
        {"a main market still open", fed,
         {closedMarket("Open?", {"Yes", "No"}, {"0.5", "0.5"}, {{"closed", false}})}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(describeEvent(c.event, c.markets), c.expected);
    }
}

// Both venues on loopback servers; every request goes through one HTTP client.
class ClosedMarketLinks : public ::testing::Test {
protected:
    // Starts from the endpoints of the Polymarket fake and then redirects the Kalshi address, so
    // neither venue is reached over the real network.
    ClosedMarketLinks() {
        endpoints = polymarket.endpoints();
        endpoints.kalshiAPI = kalshi.baseURL();
        http = polymarket.client().http;
    }

    // Passes no cancel token. The cancellation test therefore calls ClosedMarket::explain itself.
    std::optional<std::string> explain(MarketLink link) { return ClosedMarket::explain(link, http, endpoints); }

    // Lays the changes over an ordinary fake market, so a row lists only the fields it is about. A
    // null replaces the field's value and stands for a missing one.
    void addKalshi(const std::string& ticker, Json changes) {
        Json market = fakeKalshiMarket(ticker, "KXEVENT-25DEC14", 100);
        market.update(changes);
        kalshi.addMarket(market);
    }

    // Adds up both servers, so a count of zero shows that neither venue was asked.
    std::size_t requestCount() {
        return polymarket.server().requestCount() + kalshi.server().requestCount();
    }

    // The fakes are declared before the client. Members are destroyed in reverse order, so the
    // client goes away while the servers still exist.
    FakePolymarket polymarket;
    FakeKalshi kalshi;
    Endpoints endpoints;
    HTTPClient http;
};

// Whether a sentence appears depends on the status first and the result second. Active, inactive
// and unknown statuses give nothing, even where the result already says yes.
TEST_F(ClosedMarketLinks, KalshiMarkets) {
    struct Case {
        const char* name;
        std::string ticker;
        Json changes;
        std::optional<std::string> expected;
    };
    // The status must match exactly, so "Settled" is refused, while the result is read in either
    // case, so "YES" becomes Yes. A filled sub-title goes before the result, as in "90° or above:
    // no". Without a result the market is waiting, and without a title the ticker names it.
    const Case cases[] = {
        {"settled yes without a sub-title", "KXSNOW-1",
         {{"status", "settled"}, {"title", "Will it snow in Denver on Friday?"}, {"result", "yes"}},
         "That market has closed: \u201CWill it snow in Denver on Friday?\u201D settled Yes" + kEnd},
        {"finalized no with a sub-title", "KXTEMP-1",
         {{"status", "finalized"}, {"title", "Highest temperature in Austin today"}, {"result", "no"},
          {"yes_sub_title", "90° or above"}},
         "That market has closed: \u201CHighest temperature in Austin today\u201D settled 90° or above: no" + kEnd},
        {"closed without a result", "KXRAIN-1",
         {{"status", "closed"}, {"title", "Will it rain in Seattle on Monday?"}, {"result", ""}},
         waiting("Will it rain in Seattle on Monday?")},
        {"determined, result in capitals", "KXCAP-1",
         {{"status", "determined"}, {"title", "Caps"}, {"result", "YES"}},
         "That market has closed: \u201CCaps\u201D settled Yes" + kEnd},
        {"disputed", "KXDISP-1", {{"status", "disputed"}, {"title", "Disputed"}, {"result", "no"}},
         "That market has closed: \u201CDisputed\u201D settled No" + kEnd},
        {"amended after a dispute", "KXAMEND-1", {{"status", "amended"}, {"title", "Amended"}, {"result", "yes"}},
         "That market has closed: \u201CAmended\u201D settled Yes" + kEnd},
        {"paused, not closed", "KXPAUSE-1", {{"status", "inactive"}, {"result", ""}}, std::nullopt},
        {"an empty sub-title is ignored", "KXSUB-1",
         {{"status", "settled"}, {"title", "Sub"}, {"result", "no"}, {"yes_sub_title", ""}},
         "That market has closed: \u201CSub\u201D settled No" + kEnd},
        {"no title: the ticker names it", "KXNOTITLE-1", {{"status", "settled"}, {"title", nullptr}, {"result", "yes"}},
         "That market has closed: \u201CKXNOTITLE-1\u201D settled Yes" + kEnd},
        {"still active", "KXOPEN-1", {{"status", "active"}, {"result", "yes"}}, std::nullopt},
        {"a status in another case", "KXCASE-1", {{"status", "Settled"}, {"result", "yes"}}, std::nullopt},
        {"no status", "KXNOSTATUS-1", {{"status", nullptr}, {"result", "yes"}}, std::nullopt},
        {"unknown ticker", "KXMISSING-1", Json(), std::nullopt},
    };
    // The markets are all added before the first lookup, so each ticker has to find its own among
    // the others. The row with null changes is left out, which makes its ticker unknown to the
    // server.
    for (const auto& c : cases) {
        if (!c.changes.is_null()) addKalshi(c.ticker, c.changes);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(explain({MarketLink::Kalshi{c.ticker}}), c.expected);
        const auto seen = kalshi.requests(KalshiEndpoint::market);
        // Without a recorded request, back() on the empty list would be undefined, so the test
        // stops here.
        ASSERT_FALSE(seen.empty());
        // The last request belongs to this row, since the rows run one after another and each asks
        // for its own ticker.
        EXPECT_EQ(seen.back().path, "/trade-api/v2/markets/" + c.ticker);
        EXPECT_TRUE(seen.back().query.empty());
    }
}

// The ticker becomes part of the request path. One with a slash, a question mark, a space or only
// dots could address something else, so it has to be refused before a request is made.
TEST_F(ClosedMarketLinks, KalshiTickerThatIsNoPathSegmentSendsNothing) {
    for (const std::string ticker : {"../PORTFOLIO", "KX/EVENT", "KX?status=open", "..", "", "KX EVENT"}) {
        SCOPED_TRACE(ticker);
        EXPECT_EQ(explain({MarketLink::Kalshi{ticker}}), std::nullopt);
    }
    // The empty results above are not enough, because a ticker the server does not know gives the
    // same. The count over the whole loop shows that nothing was sent.
    EXPECT_EQ(requestCount(), 0u);
}

// A reply that cannot be used gives no sentence and no exception.
TEST_F(ClosedMarketLinks, KalshiRepliesThatCannotBeRead) {
    // The last reply holds a settled market with a result, but inside an array. The outer shape
    // has to be checked too, not only the fields within.
    const std::pair<const char*, FakeReply> replies[] = {
        {"server error", FakeReply::json("{}", 500)},
        {"not JSON", FakeReply::text("<html>")},
        {"market not an object", FakeReply::json(R"({"market": "settled"})")},
        {"an array", FakeReply::json(R"([{"market": {"status": "settled", "result": "yes"}}])")},
    };
    for (const auto& [name, reply] : replies) {
        SCOPED_TRACE(name);
        kalshi.server().enqueue("/trade-api/v2/markets/KXODD-1", reply);
        // A server error may be worth another try, so the same failure is queued three times in
        // all. Up to two repeated requests then meet it again instead of the server's usual
        // answer.
        if (reply.status == 500) {
            kalshi.server().enqueue("/trade-api/v2/markets/KXODD-1", reply);
            kalshi.server().enqueue("/trade-api/v2/markets/KXODD-1", reply);
        }
        EXPECT_EQ(explain({MarketLink::Kalshi{"KXODD-1"}}), std::nullopt);
    }
}

TEST_F(ClosedMarketLinks, PolymarketMarketPage) {
    Json market = closedMarket("Will it snow in Boston in April?", {"Yes", "No"}, {"0", "1"});
    // The server looks the market up by its slug, which the sentence itself does not use.
    market["slug"] = "snow-boston-april";
    polymarket.setMarkets({market});

    EXPECT_EQ(explain({MarketLink::PolymarketMarket{"snow-boston-april"}}),
              "That market has closed: \u201CWill it snow in Boston in April?\u201D is over and it settled No" + kEnd);
    // One request must be enough, and it has to ask for closed markets.
    const auto seen = polymarket.server().requests("/markets");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].queryValue("slug"), "snow-boston-april");
    EXPECT_EQ(seen[0].queryValue("closed"), "true");

    // Nothing closed under the slug: an empty list.
    EXPECT_EQ(explain({MarketLink::PolymarketMarket{"no-such-market"}}), std::nullopt);
}

// A link to an event without a market. The event's reply already holds its markets, title and
// score, so a single request gives the whole sentence.
TEST_F(ClosedMarketLinks, PolymarketEventPage) {
    Json game = {{"slug", "lakers-celtics"},
                 {"title", "Lakers vs. Celtics"},
                 {"score", "112-104"},
                 {"markets",
                  {closedMarket("Lakers vs. Celtics", {"Lakers", "Celtics"}, {"1", "0"},
                                {{"sportsMarketType", "moneyline"}})}}};
    // The other two events exist but have nothing to describe: one has no markets, and the other
    // lists numbers where objects belong.
    polymarket.setEvents({game, {{"slug", "empty-event"}, {"title", "Empty"}, {"markets", Json::array()}},
                          {{"slug", "odd-event"}, {"title", "Odd"}, {"markets", {1, 2}}}});

    EXPECT_EQ(explain({MarketLink::PolymarketEvent{"lakers-celtics", std::nullopt}}),
              "That market has closed: \u201CLakers vs. Celtics\u201D is over and Lakers won (final score 112-104)" +
                  kEnd);
    const auto seen = polymarket.server().requests("/events");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].queryValue("slug"), "lakers-celtics");
    EXPECT_EQ(seen[0].queryValue("closed"), "true");
    // The markets inside the event were used, with no separate lookup.
    EXPECT_TRUE(polymarket.server().requests("/markets").empty());

    // Three different reasons for the same empty result: no markets, unreadable markets, and no
    // event under that slug.
    EXPECT_EQ(explain({MarketLink::PolymarketEvent{"empty-event", std::nullopt}}), std::nullopt);
    EXPECT_EQ(explain({MarketLink::PolymarketEvent{"odd-event", std::nullopt}}), std::nullopt);
    EXPECT_EQ(explain({MarketLink::PolymarketEvent{"missing-event", std::nullopt}}), std::nullopt);
}

// When the link names a market inside the event, that market is tried first, and the event is only
// the fallback.
TEST_F(ClosedMarketLinks, EventPageWithMarketAsksForTheMarketFirst) {
    // The spread and the moneyline are both won by Celtics, so the question in the sentence tells
    // which of the two was described.
    Json spread = closedMarket("Spread: Lakers (-4.5)", {"Lakers", "Celtics"}, {"0", "1"});
    spread["slug"] = "lakers-spread";
    Json open = closedMarket("Total over 220.5?", {"Yes", "No"}, {"0.5", "0.5"}, {{"closed", false}});
    open["slug"] = "lakers-total";
    polymarket.setMarkets({spread, open});
    polymarket.setEvents({{{"slug", "lakers-celtics"},
                           {"title", "Lakers vs. Celtics"},
                           {"markets",
                            {closedMarket("Lakers vs. Celtics", {"Lakers", "Celtics"}, {"0", "1"},
                                          {{"sportsMarketType", "moneyline"}})}}}});
    const std::string eventSentence =
        "That market has closed: \u201CLakers vs. Celtics\u201D is over and Celtics won" + kEnd;

    // The market is closed: its sentence, and no event request.
    EXPECT_EQ(explain({MarketLink::PolymarketEvent{"lakers-celtics", "lakers-spread"}}),
              "That market has closed: \u201CSpread: Lakers (-4.5)\u201D is over and Celtics won" + kEnd);
    EXPECT_TRUE(polymarket.server().requests("/events").empty());

    // The market is still open, unknown, or its request fails: the event answers.
    for (const std::string market : {"lakers-total", "no-such-market", "failing"}) {
        SCOPED_TRACE(market);
        // Clears the earlier requests, so the two counted below belong to this round alone.
        polymarket.server().resetRecords();
        // The other two slugs get the server's normal answer. This one gets a queued 404, which
        // must lead to the event just as an empty answer does.
        if (market == "failing") polymarket.server().enqueue("/markets", FakeReply::json("{}", 404));
        EXPECT_EQ(explain({MarketLink::PolymarketEvent{"lakers-celtics", market}}), eventSentence);
        const auto seen = polymarket.server().requests();
        // Exactly two requests, and their order matters: the market first, then the event.
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[0].path, "/markets");
        EXPECT_EQ(seen[0].queryValue("slug"), market);
        EXPECT_EQ(seen[1].path, "/events");
        EXPECT_EQ(seen[1].queryValue("slug"), "lakers-celtics");
    }
}

TEST_F(ClosedMarketLinks, PolymarketRepliesThatCannotBeRead) {
    // The object and the list of strings are valid JSON and mention closed, but neither is a list
    // of market objects. The client error is queued once per request, unlike the server error in
    // the Kalshi test.
    const std::pair<const char*, FakeReply> replies[] = {
        {"not JSON", FakeReply::text("Bad gateway")},
        {"an object, not a list", FakeReply::json(R"({"closed": true})")},
        {"a list of strings", FakeReply::json(R"(["closed"])")},
        {"client error", FakeReply::json("{}", 400)},
    };
    for (const auto& [name, reply] : replies) {
        SCOPED_TRACE(name);
        // Each endpoint gets its own copy of the reply just before the call that uses it, so both
        // kinds of link meet the same bad answer.
        polymarket.server().enqueue("/markets", reply);
        EXPECT_EQ(explain({MarketLink::PolymarketMarket{"any"}}), std::nullopt);
        polymarket.server().enqueue("/events", reply);
        EXPECT_EQ(explain({MarketLink::PolymarketEvent{"any", std::nullopt}}), std::nullopt);
    }
}

// Links of this kind give no sentence, with or without a market. The count shows that they are
// turned away before a request, not after a failed one.
TEST_F(ClosedMarketLinks, PolymarketUSLinksSendNothing) {
    EXPECT_EQ(explain({MarketLink::PolymarketUS{"nba-lakers-celtics", "lakers"}}), std::nullopt);
    EXPECT_EQ(explain({MarketLink::PolymarketUS{"nba-lakers-celtics", std::nullopt}}), std::nullopt);
    EXPECT_EQ(requestCount(), 0u);
}

// Failed requests and unreadable replies end in an empty result, but a cancelled call must not
// look like one of them. The caller has to see the exception to know that the work was stopped.
TEST_F(ClosedMarketLinks, CancellationIsNotSwallowed) {
    CancelToken cancel;
    // Cancelled before the call starts, so the outcome does not depend on timing.
    cancel.cancel();
    EXPECT_THROW(ClosedMarket::explain({MarketLink::PolymarketMarket{"any"}}, http, endpoints, cancel), Cancelled);
}

}  // namespace
}  // namespace ondrika
