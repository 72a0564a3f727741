/*
 * Covers the way from a logged prediction to its grade: which markets can be graded, how a venue's
 * reply is read into winners and voided keys, how keys are split into batches, and how the two
 * venues' answers are joined and written to the log. The parsing tests hand JSON text straight to
 * the parsers; the later ones run the clients against fake servers and check the requests as well
 * as the grades. Keys starting with "kalshi:" go to Kalshi and other non-empty keys to Polymarket.
 * Each test builds its own servers, so no recorded request carries over.
 */
#include "core/scoring/grader.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/scoring/prediction_log.h"
#include "core/scoring/track_record.h"
#include "core/venues/kalshi_client.h"
#include "core/venues/polymarket_client.h"
#include "support/fake_kalshi.h"
#include "support/fake_polymarket.h"
#include "support/fakes.h"
#include "support/request_hold.h"

namespace ondrika {
namespace {

using testing::FakeKalshi;
using testing::FakePolymarket;
using testing::FakeReply;

// The grade key is the first token on Polymarket and the ticker, held in venueID, on Kalshi, so
// either token can be absent here.
Market twoOutcomes(Venue venue, std::string venueID, std::optional<std::string> firstToken,
                   std::optional<std::string> secondToken) {
    Market market;
    market.venue = venue;
    market.venueID = std::move(venueID);
    market.outcomes = {{"Yes", 0.5, std::move(firstToken)}, {"No", 0.5, std::move(secondToken)}};
    return market;
}

TEST(Gradable, NeedsTwoOutcomesAndAVenueKey) {
    struct Case {
        const char* name;
        Market market;
        bool gradable;
    };
    Market three = twoOutcomes(Venue::polymarket, "1", "a", "b");
    three.outcomes.push_back({"Draw", 0.1, "c"});
    const Case cases[] = {
        {"Polymarket with a first token", twoOutcomes(Venue::polymarket, "1", "a", std::nullopt), true},
        {"Polymarket with only a second token", twoOutcomes(Venue::polymarket, "1", std::nullopt, "b"), false},
        {"Kalshi with a ticker", twoOutcomes(Venue::kalshi, "KX-1", std::nullopt, std::nullopt), true},
        {"Kalshi without a ticker", twoOutcomes(Venue::kalshi, "", std::nullopt, std::nullopt), false},
        {"Polymarket US", twoOutcomes(Venue::polymarketUS, "us-1", "a", "b"), false},
        {"another venue", twoOutcomes(Venue::other, "x", "a", "b"), false},
        {"three outcomes", three, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Grader::isGradable(c.market), c.gradable);
    }
}

// Both fields are JSON arrays written out as strings, so a parser has to parse their text a second
// time after reading the object. A real array in that place is not accepted, as a row below shows.
Json polymarketObject(std::vector<std::string> prices, std::vector<std::string> tokens) {
    return {{"outcomePrices", Json(prices).dump()}, {"clobTokenIds", Json(tokens).dump()}};
}

// Winners maps a token to whether it won. An object counts only if it has as many prices as
// tokens, with one price written 1 and the others written 0; the spelling 1.0 settles nothing.
TEST(PolymarketWinners, OnlyMarketsSettledAtExactlyOneAndZero) {
    struct Case {
        const char* name;
        Json body;
        Winners expected;
    };
    // Objects are read in order and a later one overwrites: a is first true and then false, while
    // b from the first object stays. One element that is not an object empties the whole result,
    // even though the object before it is good.
    const Case cases[] = {
        {"settled", Json::array({polymarketObject({"0", "1"}, {"a", "b"})}), {{"a", false}, {"b", true}}},
        {"three outcomes", Json::array({polymarketObject({"0", "0", "1"}, {"a", "b", "c"})}),
         {{"a", false}, {"b", false}, {"c", true}}},
        {"even prices", Json::array({polymarketObject({"0.5", "0.5"}, {"a", "b"})}), {}},
        {"two winners", Json::array({polymarketObject({"1", "1"}, {"a", "b"})}), {}},
        {"three prices for two tokens", Json::array({polymarketObject({"1", "0", "0"}, {"a", "b"})}), {}},
        {"a decimal one", Json::array({polymarketObject({"1.0", "0"}, {"a", "b"})}), {}},
        {"prices as a real array", Json::array({{{"outcomePrices", {"1", "0"}}, {"clobTokenIds", "[\"a\",\"b\"]"}}}),
         {}},
        {"a later object wins", Json::array({polymarketObject({"1", "0"}, {"a", "b"}), polymarketObject({"0", "1"}, {"a", "c"})}),
         {{"a", false}, {"b", false}, {"c", true}}},
        {"not an array", Json::object(), {}},
        {"an element that is not an object", Json::array({polymarketObject({"1", "0"}, {"a", "b"}), 3}), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PolymarketResolution::parseWinners(c.body.dump()), c.expected);
    }
    // Text that is not JSON gives an empty result and no exception.
    EXPECT_TRUE(PolymarketResolution::parseWinners("oops").empty());
}

Json kalshiObject(const char* ticker, const char* status, const char* result) {
    return {{"ticker", ticker}, {"status", status}, {"result", result}, {"event_ticker", "KXTEST-1"}};
}

// Status and result are read without regard to case, but the key keeps the ticker's own spelling,
// as in kalshi:Kx-a. A market that is closed and not yet settled or finalized gives no entry, even
// when it already names a result.
TEST(KalshiWinners, FinalizedOrSettledYesOrNoInAnyCase) {
    struct Case {
        const char* name;
        Json market;
        Winners expected;
    };
    const Case cases[] = {
        {"settled yes", kalshiObject("KX-A", "settled", "yes"), {{"kalshi:KX-A", true}}},
        {"finalized no", kalshiObject("KX-A", "finalized", "no"), {{"kalshi:KX-A", false}}},
        {"capitals", kalshiObject("Kx-a", "SETTLED", "YES"), {{"kalshi:Kx-a", true}}},
        {"closed", kalshiObject("KX-A", "closed", "yes"), {}},
        {"void", kalshiObject("KX-A", "settled", "void"), {}},
        {"no result", {{"ticker", "KX-A"}, {"status", "settled"}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KalshiResolution::parseResults(Json{{"markets", Json::array({c.market})}}.dump()), c.expected);
    }
    EXPECT_TRUE(KalshiResolution::parseResults("[]").empty());
    EXPECT_EQ(KalshiResolution::gradeKey("KXBTC-25"), "kalshi:KXBTC-25");
}

// Grades holds the winners first and the voided keys second; a key in neither stays pending. A
// void is not asked about again, so it must not be given too early: a closed Polymarket market at
// 0.5/0.5 or 0/0 is void, while one at 0.97/0.03 is still on its way to a result. A Kalshi market
// is void once it is settled or finalized with a result other than yes or no.
TEST(VoidGrades, MarketsClosedWithoutAWinnerAreVoidNotPending) {
    struct Case {
        const char* name;
        bool kalshi;
        Json market;
        Grades expected;
    };
    // polymarketObject sets no closed flag, and parseWinners reads winners without one. A void
    // needs it, because an open market can also stand at even prices.
    auto closed = [](std::vector<std::string> prices, bool isClosed = true) {
        Json market = polymarketObject(std::move(prices), {"a", "b"});
        market["closed"] = isClosed;
        return market;
    };
    const Case cases[] = {
        {"split 50/50", false, closed({"0.5", "0.5"}), {{}, {"a", "b"}}},
        {"paid nothing", false, closed({"0", "0"}), {{}, {"a", "b"}}},
        {"an open market at even prices", false, closed({"0.5", "0.5"}, false), {}},
        {"closed, not yet settled", false, closed({"0.97", "0.03"}), {}},
        {"settled", false, closed({"1", "0"}), {{{"a", true}, {"b", false}}, {}}},
        {"Kalshi settled with no result", true, kalshiObject("KX-A", "settled", ""), {{}, {"kalshi:KX-A"}}},
        {"Kalshi scalar", true, kalshiObject("KX-A", "finalized", "scalar"), {{}, {"kalshi:KX-A"}}},
        {"Kalshi closed, result to come", true, kalshiObject("KX-A", "closed", ""), {}},
        {"Kalshi yes", true, kalshiObject("KX-A", "settled", "yes"), {{{"kalshi:KX-A", true}}, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Grades grades = c.kalshi ? KalshiResolution::parseGrades(Json{{"markets", Json::array({c.market})}}.dump())
                                       : PolymarketResolution::parseGrades(Json::array({c.market}).dump());
        EXPECT_EQ(grades, c.expected);
    }
}

KalshiClient kalshiClient(const FakeKalshi& venue, const testing::FakeSleeper& sleeper) {
    HTTPClient::Options options;
    options.sleeper = sleeper;
    Endpoints endpoints;
    endpoints.kalshiAPI = venue.baseURL();
    return KalshiClient(HTTPClient(options), endpoints);
}

// Market 7, for example, has the tokens yes7 and no7 at prices 1 and 0, so the yes token is the
// winner in each market.
std::vector<Json> settledPolymarket(int count) {
    std::vector<Json> markets;
    for (int i = 0; i < count; ++i) {
        markets.push_back(testing::fakeMarket(std::to_string(i), "Q" + std::to_string(i), {"Yes", "No"}, {"1", "0"},
                                              {"yes" + std::to_string(i), "no" + std::to_string(i)}, true));
    }
    return markets;
}

// With batches of 20, 41 ids are the fewest that need a third request. A reply names both tokens
// of a market, hence 82 entries for 41 ids and a value for no7, which was not asked for.
TEST(PolymarketResolutions, AsksTwentyDistinctIdsAtATimeInTheAddress) {
    FakePolymarket venue;
    venue.setMarkets(settledPolymarket(41));
    std::vector<std::string> ids;
    for (int i = 0; i < 41; ++i) ids.push_back("yes" + std::to_string(i));
    ids.push_back("yes0");  // repeats are asked once
    const Winners winners = PolymarketResolution::resolutions(venue.client(), ids);
    EXPECT_EQ(winners.size(), 82u) << "both tokens of every settled market";
    EXPECT_EQ(winners.at("yes7"), true);
    EXPECT_EQ(winners.at("no7"), false);

    const auto requests = venue.server().requests("/markets");
    ASSERT_EQ(requests.size(), 3u);
    std::size_t asked = 0;
    for (std::size_t i = 0; i < requests.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_GE(requests[i].query.size(), 3u);
        EXPECT_EQ(requests[i].query[0], (std::pair<std::string, std::string>{"closed", "true"}));
        EXPECT_EQ(requests[i].query[1], (std::pair<std::string, std::string>{"limit", "100"}));
        EXPECT_EQ(requests[i].queryValues("clob_token_ids").size(), i < 2 ? 20u : 1u);
        asked += requests[i].queryValues("clob_token_ids").size();
    }
    EXPECT_EQ(asked, 41u);
    EXPECT_TRUE(PolymarketResolution::resolutions(venue.client(), {}).empty());
    EXPECT_EQ(venue.server().requests("/markets").size(), 3u) << "no ids, no request";
}

TEST(PolymarketResolutions, IdsHoldingReservedCharactersReachTheServerWhole) {
    // Written into the address by hand, each id must be escaped or it splits, ends the query
    // or turns into a space, and its prediction is never graded.
    const std::vector<std::string> ids = {"a&b #+1", "x=y/z?", "100%", "plain"};
    std::vector<Json> markets;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        markets.push_back(testing::fakeMarket(std::to_string(i), "Q", {"Yes", "No"}, {"1", "0"},
                                              {ids[i], "no" + std::to_string(i)}, true));
    }
    FakePolymarket venue;
    venue.setMarkets(markets);
    const Winners winners = PolymarketResolution::resolutions(venue.client(), ids);
    for (const auto& id : ids) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(winners.count(id));
        EXPECT_TRUE(winners.at(id));
    }

    const auto requests = venue.server().requests("/markets");
    ASSERT_EQ(requests.size(), 1u);
    // Both lists are sorted before they are compared, so the test does not fix the order of ids
    // within a request.
    auto asked = requests[0].queryValues("clob_token_ids");
    std::sort(asked.begin(), asked.end());
    auto expected = ids;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(asked, expected);
    EXPECT_EQ(requests[0].queryValue("closed"), "true");
}

// Polymarket gives up the whole read when one batch fails, unlike Kalshi in the next test. The 25
// ids make batches of 20 and 5, and the queued replies answer them in turn, so the 404 comes after
// a batch that was read well.
TEST(PolymarketResolutions, OneFailedBatchFailsTheWholeRead) {
    FakePolymarket venue;
    venue.setMarkets(settledPolymarket(25));
    venue.server().enqueue("/markets", FakeReply::json(Json::array().dump()));  // the first batch: nothing settled
    venue.server().enqueue("/markets", FakeReply::json("{}", 404));
    std::vector<std::string> ids;
    for (int i = 0; i < 25; ++i) ids.push_back("yes" + std::to_string(i));
    EXPECT_THROW(PolymarketResolution::resolutions(venue.client(), ids), HTTPError);
}

// A failed batch costs only its own tickers: without the first, 50 + 20 = 70 entries remain. Only
// when no batch could be read is an error thrown.
TEST(KalshiResolutions, FailedBatchesAreSkippedUnlessNothingWasRead) {
    struct Case {
        const char* name;
        std::vector<bool> batchFails;  // three batches of 50, 50 and 20 tickers
        bool throws;
        std::size_t entries;
    };
    const Case cases[] = {
        {"all read", {false, false, false}, false, 120},
        {"the first fails", {true, false, false}, false, 70},
        {"only the last succeeds", {true, true, false}, false, 20},
        {"all fail", {true, true, true}, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeKalshi venue;
        testing::FakeSleeper sleeper;
        // A key without the Kalshi prefix is skipped, so this one adds nothing to the 120 entries.
        std::vector<std::string> keys = {"0xnot-kalshi"};
        for (int i = 0; i < 120; ++i) {
            // Starting at 1000 gives the numbers one width, so sorting the texts also sorts the
            // numbers. Counted from 0, KX-10 would come before KX-2 and the batches would not
            // begin with the tickers named below.
            const std::string ticker = "KX-" + std::to_string(1000 + i);
            venue.addMarket(kalshiObject(ticker.c_str(), "finalized", i % 2 ? "yes" : "no"));
            keys.push_back(KalshiResolution::gradeKey(ticker));
        }
        // Batches hold the tickers in sorted order, so each batch has a first ticker of its own.
        const std::string firsts[] = {"KX-1000", "KX-1050", "KX-1100"};
        for (std::size_t b = 0; b < 3; ++b) {
            if (!c.batchFails[b]) continue;
            const std::string first = firsts[b];
            // The comma ties the match to a whole ticker at the head of the list. The ticker is
            // captured by copy because the lambda is called after this pass of the loop has ended.
            // The third batch fails with 500 and the others with 400, so the status tells which
            // error was thrown.
            venue.fail([first](const testing::RecordedRequest& request) {
                return request.queryValue("tickers").value_or("").starts_with(first + ",");
            }, b == 2 ? 500 : 400);
        }
        const auto client = kalshiClient(venue, sleeper);
        if (c.throws) {
            try {
                KalshiResolution::resolutions(client, keys);
                ADD_FAILURE() << "expected the last batch's error";
            } catch (const HTTPError& error) {
                EXPECT_EQ(error.status(), 500) << "the last remembered error";
            }
        } else {
            const Winners winners = KalshiResolution::resolutions(client, keys);
            EXPECT_EQ(winners.size(), c.entries);
        }
        const auto requests = venue.requests(FakeKalshi::Endpoint::marketPages);
        ASSERT_GE(requests.size(), 3u);
        EXPECT_EQ(requests[0].query.front(), (std::pair<std::string, std::string>{"limit", "100"}));
    }
}

// KX-SPLIT is found with an empty result and becomes void. KX-NONE is on neither endpoint, so it
// lands in neither set and stays pending. The historical request lists the missing tickers in
// sorted order.
TEST(KalshiResolutions, MarketsPastTheCutoffAreAskedAtTheHistoricalEndpoint) {
    FakeKalshi venue;
    testing::FakeSleeper sleeper;
    venue.addMarket(kalshiObject("KX-LIVE", "finalized", "yes"));
    venue.addHistoricalMarket(kalshiObject("KX-OLD", "settled", "no"));
    venue.addHistoricalMarket(kalshiObject("KX-SPLIT", "settled", ""));
    const std::vector<std::string> keys = {"kalshi:KX-LIVE", "kalshi:KX-OLD", "kalshi:KX-SPLIT", "kalshi:KX-NONE"};
    const Grades grades = KalshiResolution::grades(kalshiClient(venue, sleeper), keys);
    EXPECT_EQ(grades.winners, (Winners{{"kalshi:KX-LIVE", true}, {"kalshi:KX-OLD", false}}));
    EXPECT_EQ(grades.voided, (std::set<std::string>{"kalshi:KX-SPLIT"}));
    const auto historical = venue.requests(FakeKalshi::Endpoint::historicalMarkets);
    ASSERT_EQ(historical.size(), 1u) << "one request for the tickers the live reply left out";
    EXPECT_EQ(historical[0].queryValue("tickers"), "KX-NONE,KX-OLD,KX-SPLIT");
    EXPECT_EQ(historical[0].queryValue("limit"), "100");

    // Clears the requests recorded so far; otherwise the historical one from the first read would
    // still be there for the check below.
    venue.resetRecords();
    KalshiResolution::grades(kalshiClient(venue, sleeper), {"kalshi:KX-LIVE"});
    EXPECT_TRUE(venue.requests(FakeKalshi::Endpoint::historicalMarkets).empty()) << "every ticker was live";
}

// Follows two rows through the whole course: pendingKeys collects the keys, Grader::grades asks
// the venues, applyGrades marks the rows and returns how many it graded, and pendingKeys must then
// come back empty. Both markets ended without a winner, one split at 0.5 and one scalar that only
// the historical endpoint holds.
TEST(GraderGrades, AVoidRowIsGradedOnceAndCountedNowhere) {
    FakePolymarket polymarket;
    auto split = testing::fakeMarket("1", "Split", {"Yes", "No"}, {"0.5", "0.5"}, {"split-yes", "split-no"}, true);
    polymarket.setMarkets({split});
    FakeKalshi kalshi;
    testing::FakeSleeper sleeper;
    kalshi.addHistoricalMarket(kalshiObject("KX-SCALAR", "finalized", "scalar"));

    std::vector<LoggedPrediction> log(2);
    log[0].id = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";
    log[0].leadTokenID = "split-yes";
    log[0].marketID = "polymarket:1";
    log[1].leadTokenID = "kalshi:KX-SCALAR";
    log[1].marketID = "kalshi:KX-SCALAR";
    const TimePoint now = fromSecondsSinceEpoch(1'800'000'000);
    const Grades grades = Grader::grades(PredictionLog::pendingKeys(log), polymarket.client(), kalshiClient(kalshi, sleeper));
    EXPECT_EQ(PredictionLog::applyGrades(log, grades, now), 2u);
    for (const auto& row : log) {
        EXPECT_TRUE(row.voided);
        EXPECT_FALSE(row.leadWon);
        EXPECT_EQ(row.resolvedCheckedAt, now);
    }
    EXPECT_TRUE(PredictionLog::pendingKeys(log).empty()) << "never asked again";
    const TrackRecord record = TrackRecord::compute(log);
    // A void row is neither a win nor a loss and is no longer waiting, so it is left out of both
    // counts.
    EXPECT_EQ(record.resolved, 0);
    EXPECT_EQ(record.pending, 0);
    EXPECT_EQ(loggedPredictionFromJson(JsonDocument(toJson(log[0]))), log[0]) << "the grade is kept";
}

// The grading failure matrix: which venues had keys, which reads failed.
TEST(GraderWinners, ThrowsOnlyWhenEveryVenueWithKeysFailed) {
    struct Case {
        const char* name;
        std::vector<std::string> keys;
        bool polymarketFails;
        bool kalshiFails;
        bool throws;
        Winners expected;
    };
    // no0 is in the answer though only yes0 is asked, since a settled market names both its
    // tokens.
    const Winners polymarketAnswer = {{"yes0", true}, {"no0", false}};
    const Winners kalshiAnswer = {{"kalshi:KX-1", true}};
    const std::vector<std::string> both = {"yes0", "", "kalshi:KX-1"};
    Winners union_ = polymarketAnswer;
    union_.insert(kalshiAnswer.begin(), kalshiAnswer.end());
    // A venue without keys neither counts as failed nor saves the call: with only Kalshi keys, a
    // failure at Kalshi is enough to throw. With only empty keys no venue is asked, so nothing is
    // thrown although both are down.
    const Case cases[] = {
        {"both answer", both, false, false, false, union_},
        {"Polymarket fails", both, true, false, false, kalshiAnswer},
        {"Kalshi fails", both, false, true, false, polymarketAnswer},
        {"both fail", both, true, true, true, {}},
        {"only Kalshi keys and Kalshi fails", {"kalshi:KX-1"}, false, true, true, {}},
        {"only Polymarket keys and Polymarket fails", {"yes0"}, true, false, true, {}},
        {"only Polymarket keys while Kalshi is down", {"yes0"}, false, true, false, polymarketAnswer},
        {"only empty keys", {"", ""}, true, true, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakePolymarket polymarket;
        polymarket.setMarkets(settledPolymarket(1));
        if (c.polymarketFails) polymarket.server().setReply("/markets", FakeReply::json("{}", 404));
        FakeKalshi kalshi;
        testing::FakeSleeper sleeper;
        kalshi.addMarket(kalshiObject("KX-1", "settled", "yes"));
        if (c.kalshiFails) kalshi.fail(FakeKalshi::any(), 404);
        // The venues answer 404, yet a connection error is expected: when nothing could be read,
        // the grader throws that in place of a venue's own HTTP error.
        if (c.throws) {
            try {
                Grader::winners(c.keys, polymarket.client(), kalshiClient(kalshi, sleeper));
                ADD_FAILURE() << "expected a connection error";
            } catch (const TransportError& error) {
                EXPECT_EQ(error.kind, TransportError::Kind::cannotConnectToHost);
            }
        } else {
            EXPECT_EQ(Grader::winners(c.keys, polymarket.client(), kalshiClient(kalshi, sleeper)), c.expected);
        }
        const bool askedKalshi = std::any_of(c.keys.begin(), c.keys.end(),
                                             [](const std::string& key) { return key.starts_with("kalshi:"); });
        const bool askedPolymarket = std::any_of(c.keys.begin(), c.keys.end(), [](const std::string& key) {
            return !key.empty() && !key.starts_with("kalshi:");
        });
        EXPECT_EQ(!kalshi.requests(FakeKalshi::Endpoint::marketPages).empty(), askedKalshi);
        EXPECT_EQ(!polymarket.server().requests("/markets").empty(), askedPolymarket);
    }
}

TEST(GraderWinners, AsksBothVenuesAtTheSameTime) {
    FakePolymarket polymarket;
    polymarket.setMarkets(settledPolymarket(1));
    FakeKalshi kalshi;
    testing::FakeSleeper sleeper;
    kalshi.addMarket(kalshiObject("KX-1", "settled", "yes"));
    // Each venue's read waits unanswered until the other venue's request has arrived too. Read one
    // after the other, the second request never comes while the first waits: after a bounded wait
    // (shorter than the client's idle timeout, so the first read cannot give up and let the second
    // one start) both are let go, and such a grader fails the test instead of hanging it.
    const auto polymarketHeld = polymarket.server().hold("/markets");
    const auto kalshiHeld = kalshi.server().hold("/trade-api/v2/markets");
    std::atomic<bool> bothArrived{false};
    // This needs a thread of its own, since Grader::winners waits until the replies are released.
    // It is declared after the things it refers to, and a jthread joins when it is destroyed, so
    // it ends before they go away even if the call below throws.
    std::jthread releaser([&] {
        bothArrived = polymarketHeld->waitForKept(1, std::chrono::seconds(15)) &&
                      kalshiHeld->waitForKept(1, std::chrono::seconds(15));
        polymarketHeld->release();
        kalshiHeld->release();
    });
    const Winners winners = Grader::winners({"yes0", "kalshi:KX-1"}, polymarket.client(), kalshiClient(kalshi, sleeper));
    releaser.join();
    EXPECT_TRUE(bothArrived) << "one venue was asked only after the other had answered";
    // The three entries are yes0, no0 and kalshi:KX-1.
    EXPECT_EQ(winners.size(), 3u);
}

TEST(GraderWinners, CancellingStopsBothReads) {
    // Both venues hold their replies for five seconds; the stand-in for Kalshi is a plain server
    // whose held reply ends when it stops.
    FakePolymarket polymarket;
    testing::FakeHTTPServer kalshi;
    // The delay gives the time limit at the end its meaning: a call that waited for either reply
    // would need five seconds and could not finish in under four.
    const FakeReply held{200, "[]", "application/json", {}, std::chrono::milliseconds(5000)};
    polymarket.server().setReply("/markets", held);
    kalshi.setReply("/trade-api/v2/markets", held);
    Endpoints endpoints;
    endpoints.kalshiAPI = kalshi.baseURL() + "/trade-api/v2";
    const KalshiClient kalshiClient{HTTPClient(), endpoints};
    CancelToken cancel;
    // Cancels once both requests have arrived, so the call is stopped while both reads are waiting
    // and not before they start. The loop gives up after 2000 tries of at least a millisecond and
    // cancels anyway, so a venue that is not asked cannot keep the test waiting for the signal.
    std::thread canceller([&] {
        for (int i = 0; i < 2000 && (kalshi.requestCount() == 0 || polymarket.server().requestCount() == 0); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        cancel.cancel();
    });
    const auto start = std::chrono::steady_clock::now();
    // Cancelled is expected here and not the connection error used when both venues fail, so a
    // stopped read is not taken for a failed one.
    EXPECT_THROW(Grader::winners({"yes0", "kalshi:KX-1"}, polymarket.client(), kalshiClient, cancel), Cancelled);
    canceller.join();
    // One request at each venue shows that a cancelled read is not tried again.
    EXPECT_EQ(kalshi.requestCount(), 1u);
    EXPECT_EQ(polymarket.server().requestCount(), 1u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(4000))
        << "the held replies were not waited for";
}

}  // namespace
}  // namespace ondrika
