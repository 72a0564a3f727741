#include <gtest/gtest.h>

#include <fmt/format.h>

#include "core/util/dates.h"
#include "core/venues/kalshi_client.h"
#include "support/fake_kalshi.h"
#include "support/fakes.h"

namespace ondrika {
namespace {

using testing::FakeKalshi;
using Endpoint = FakeKalshi::Endpoint;

// Sunday 14 December 2025, 15:00 in New York.
const TimePoint now = *DateParsing::parse("2025-12-14T20:00:00Z");
const TimePoint earlier = now - std::chrono::hours(2);
const TimePoint later = now + std::chrono::hours(2);

Market game(const std::string& eventTicker) {
    Market market;
    market.venue = Venue::kalshi;
    market.venueID = eventTicker + "-A";
    market.eventSlug = eventTicker;
    // What an earlier pass may have left behind.
    market.gameStartTime = *DateParsing::parse("2025-01-01T00:00:00Z");
    market.gameStatus = GameStatus::upcoming;
    return market;
}

Json milestone(const std::string& event, std::optional<TimePoint> start, std::optional<TimePoint> end,
               std::optional<std::string> status) {
    Json json{{"primary_event_tickers", {event}}, {"details", Json::object()}};
    if (start) json["start_date"] = DateParsing::formatISO8601(*start);
    if (end) json["end_date"] = DateParsing::formatISO8601(*end);
    if (status) json["details"]["status"] = *status;
    return Json::array({json});
}

class KalshiGameTimes : public ::testing::Test {
protected:
    KalshiGameTimes() {
        HTTPClient::Options options;
        options.sleeper = sleeper;
        Endpoints endpoints;
        endpoints.kalshiAPI = fake.baseURL();
        client = std::make_unique<KalshiClient>(HTTPClient(options), endpoints);
    }

    FakeKalshi fake;
    testing::FakeSleeper sleeper;
    std::unique_ptr<KalshiClient> client;
};

TEST_F(KalshiGameTimes, MilestonesGiveTheStartAndTheState) {
    struct Case {
        const char* name;
        std::optional<TimePoint> start, end;
        std::optional<std::string> status;
        std::optional<GameStatus> expected;
    };
    const Case cases[] = {
        {"final in capitals ends the game whatever its times", later, std::nullopt, "FINAL", GameStatus::ended},
        {"closed", earlier, later, "closed", GameStatus::ended},
        {"an end at now ends it", earlier, now, std::nullopt, GameStatus::ended},
        {"an end before the live word wins", earlier, earlier, "live", GameStatus::ended},
        {"a live word", later, later, "In_Progress", GameStatus::live},
        {"a start later than now", later, std::nullopt, "scheduled", GameStatus::upcoming},
        {"a start at now", now, std::nullopt, std::nullopt, GameStatus::live},
        {"a start before now", earlier, later, "scheduled", GameStatus::live},
        {"nothing to go by clears the state", std::nullopt, std::nullopt, "scheduled", std::nullopt},
        {"no start but a live word", std::nullopt, std::nullopt, "inprogress", GameStatus::live},
    };
    std::vector<Market> markets;
    int index = 0;
    for (const auto& c : cases) {
        const std::string event = fmt::format("KXNFLGAME-25DEC14G{:02}", index++);
        fake.setMilestones(event, milestone(event, c.start, c.end, c.status));
        markets.push_back(game(event));
    }

    const auto result = client->withGameTimes(markets, now);
    ASSERT_EQ(result.size(), markets.size());
    for (std::size_t i = 0; i < result.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(result[i].venueID, markets[i].venueID);
        EXPECT_EQ(result[i].gameStatus, cases[i].expected);
        EXPECT_EQ(result[i].gameStartTime, cases[i].start);
    }
    for (const auto& request : fake.requests(Endpoint::milestones)) EXPECT_EQ(request.queryValue("limit"), "10");
}

TEST_F(KalshiGameTimes, GamesWithoutAMilestoneAreJudgedByDateAndBook) {
    const auto withBook = [](Market market, bool bid, bool ask, std::optional<TimePoint> endDate) {
        if (bid) market.bestBid = 0.4;
        if (ask) market.bestAsk = 0.45;
        market.endDate = endDate;
        market.gameStatus.reset();
        return market;
    };
    struct Case {
        const char* name;
        Market market;
        std::optional<GameStatus> expected;
        bool asked;
    };
    Market crypto;
    crypto.venue = Venue::kalshi;
    crypto.venueID = "KXBTCD-25DEC1417-T1";
    crypto.eventSlug = "KXBTCD-25DEC1417";
    Market untitled = game("KXNFLGAME");
    untitled.venueID = "NO-DATE";
    const Case cases[] = {
        {"tomorrow is upcoming without a request", withBook(game("KXNBAGAME-25DEC15LALBOS"), true, true, earlier),
         GameStatus::upcoming, false},
        {"yesterday, past its end, still quoted", withBook(game("KXNHLGAME-25DEC13NYRBOS"), true, true, earlier),
         GameStatus::live, true},
        {"yesterday, past its end, one side missing", withBook(game("KXNHLGAME-25DEC13NYRTOR"), true, false, earlier),
         std::nullopt, true},
        {"today, end not passed", withBook(game("KXNHLGAME-25DEC14NYRMTL"), true, true, later), std::nullopt, true},
        {"milestone request fails", withBook(game("KXNHLGAME-25DEC14FAILED"), true, true, earlier), GameStatus::live,
         true},
        {"a ticker without a date is not asked about", untitled, GameStatus::upcoming, false},
        {"not a game", crypto, std::nullopt, false},
    };
    fake.fail(FakeKalshi::milestonesOf("KXNHLGAME-25DEC14FAILED"), 404);
    std::vector<Market> markets;
    for (const auto& c : cases) markets.push_back(c.market);

    const auto result = client->withGameTimes(markets, now);
    ASSERT_EQ(result.size(), markets.size());
    std::set<std::string> asked;
    for (const auto& request : fake.requests(Endpoint::milestones))
        asked.insert(request.queryValue("related_event_ticker").value_or(""));
    for (std::size_t i = 0; i < result.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(result[i].gameStatus, cases[i].expected);
        // The start time only ever comes from a milestone.
        EXPECT_EQ(result[i].gameStartTime, markets[i].gameStartTime);
        EXPECT_EQ(asked.count(*markets[i].eventSlug), cases[i].asked ? 1u : 0u);
    }
    EXPECT_EQ(result[6], crypto);
}

TEST_F(KalshiGameTimes, AsksAboutAtMostSixtyGamesEightAtATime) {
    std::vector<Market> markets;
    for (int i = 0; i < 70; ++i) {
        const std::string event = fmt::format("KXNBAGAME-25DEC{:02}T{:02}", 10 + i % 5, i);
        markets.push_back(game(event));
        markets.push_back(game(event));  // two markets of one game make one request
        fake.setMilestones(event, milestone(event, earlier, std::nullopt, "live"));
    }
    fake.setLatency(std::chrono::milliseconds(5));

    const auto result = client->withGameTimes(markets, now);
    ASSERT_EQ(result.size(), 140u);
    const auto requests = fake.requests(Endpoint::milestones);
    EXPECT_EQ(requests.size(), 60u);
    std::set<std::string> distinct;
    for (const auto& request : requests) distinct.insert(request.queryValue("related_event_ticker").value_or(""));
    EXPECT_EQ(distinct.size(), 60u);
    EXPECT_LE(fake.peakInFlight(Endpoint::milestones), 8);
    EXPECT_GE(fake.peakInFlight(Endpoint::milestones), 2);

    int live = 0;
    for (const auto& market : result) {
        if (distinct.count(*market.eventSlug)) {
            EXPECT_EQ(market.gameStatus, GameStatus::live);
            ++live;
        } else {
            EXPECT_EQ(market.gameStatus, GameStatus::upcoming);  // left as it was
        }
    }
    EXPECT_EQ(live, 120);
}

TEST_F(KalshiGameTimes, NoCandidateMakesNoRequest) {
    EXPECT_TRUE(client->withGameTimes({}, now).empty());
    const auto result = client->withGameTimes({game("KXNFLGAME-25DEC21BUFNE")}, now);
    EXPECT_EQ(result[0].gameStatus, GameStatus::upcoming);
    EXPECT_EQ(fake.server().requestCount(), 0u);
}

}  // namespace
}  // namespace ondrika
