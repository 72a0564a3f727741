/*
 * Checks the step from a decoded Kalshi record to the app's Market, then the ticker helpers of
 * KalshiClient. The helpers record() and event() supply a base case, and each test changes just
 * the fields it is about before calling toMarket with an optional series, an optional event and
 * the sibling markets. toMarket returns an optional, so its result is asserted before it is read.
 * Most tests are tables walked by a loop, with SCOPED_TRACE naming the row that failed. The volume
 * and fixture tests start earlier, from JSON, so they cover decoding and mapping together.
 */
#include <gtest/gtest.h>

#include "core/util/dates.h"
#include "core/venues/kalshi_client.h"
#include "support/fake_kalshi.h"
#include "support/fixtures.h"

namespace ondrika {
namespace {

// A market with a tight book: its reliable price is the mid, 0.45.
KalshiMarketDTO record(std::string ticker, std::optional<std::string> subtitle,
                       std::optional<std::string> eventTicker = "KXNFLGAME-25DEC14BUFNE") {
    KalshiMarketDTO dto;
    dto.ticker = std::move(ticker);
    dto.eventTicker = std::move(eventTicker);
    dto.title = "Buffalo at New England Winner?";
    dto.subtitle = std::move(subtitle);
    // In doubles 0.50 - 0.40 lands just under 0.1, so the book counts as tight. Quotes of 0.45 and
    // 0.55 look equally wide but land just above 0.1 and would need a last trade, which this
    // record does not have. Keep that in mind when changing these numbers: without a price,
    // toMarket returns nothing.
    dto.yesBid = 0.40;
    dto.yesAsk = 0.50;
    return dto;
}

// Scope defaults to "Game", which is enough by itself to make the event a game. A test about
// recognising a game by its series must therefore pass std::nullopt or another scope.
KalshiEventInfo event(std::string title, bool exclusive, std::optional<std::string> scope = "Game") {
    return {"KXNFLGAME-25DEC14BUFNE", std::move(title), std::nullopt, exclusive, std::move(scope)};
}

TEST(KalshiMapping, RecordWithoutAReliablePriceGivesNoMarket) {
    KalshiMarketDTO dto = record("A", "Buffalo");
    // A spread of 0.30 is too wide for the mid, and the record has no last trade to fall back on,
    // so no price is left and the whole market is dropped instead of being shown with a guess.
    dto.yesBid = 0.30;
    dto.yesAsk = 0.60;
    EXPECT_EQ(dto.toMarket(KalshiSeries{"KXNFLGAME"}, event("Buffalo at New England", true), {dto}), std::nullopt);
}

TEST(KalshiMapping, WordsTheQuestionAndOutcomes) {
    // Siblings take ticker "B" so that they differ from the market under test, "A". A second
    // sibling needs a ticker of its own, hence "C" in the three-way rows.
    const auto other = [](std::optional<std::string> subtitle, std::string ticker = "B") {
        return record(std::move(ticker), std::move(subtitle));
    };
    // The first four members after the name are not all inputs: market, event and siblings go into
    // toMarket, and everything from question on is expected output. An empty eventTitle means the
    // event was not treated as a game.
    struct Case {
        const char* name;
        KalshiMarketDTO market;
        std::optional<KalshiEventInfo> event;
        std::vector<KalshiMarketDTO> siblings;
        std::string question;
        std::string yes, no;
        std::optional<std::string> eventTitle, groupLabel;
    };
    const std::string E = "Buffalo at New England";
    const std::string T = "Buffalo at New England Winner?";
    // The series part, KXFED, is not a game series, so in rows with this ticker only the event's
    // scope can decide whether it is a game.
    const auto plainTicker = std::optional<std::string>("KXFED-25DEC");
    // The sides replace Yes and No only for an exclusive game with exactly one other market, when
    // both trimmed subtitles have text and differ by more than case. Other games keep Yes and No,
    // and the subtitle becomes the group label. Their question is the event title plus the
    // subtitle, or plus the market title if the event title already holds the subtitle: "Arsenal"
    // is in "Arsenal vs Chelsea", so the title is used, while "Tie" is not and is appended itself.
    // Outside games the market title leads and the subtitle follows a dash, unless the title
    // already contains it.
    const Case cases[] = {
        {"no event, no subtitle", record("A", std::nullopt), std::nullopt, {}, T, "Yes", "No", std::nullopt, std::nullopt},
        {"subtitle of spaces and tabs", record("A", " \t "), std::nullopt, {}, T, "Yes", "No", std::nullopt, std::nullopt},
        {"title already holds the subtitle in another case", record("A", "NEW ENGLAND"), std::nullopt, {}, T, "Yes",
         "No", std::nullopt, std::nullopt},
        {"title and subtitle", record("A", "  Above 4.25%  "), std::nullopt, {}, T + " — Above 4.25%", "Yes", "No",
         std::nullopt, std::nullopt},
        {"two-sided game", record("A", "Buffalo"), event(E, true), {record("A", "Buffalo"), other("New England")},
         E + ": will Buffalo win?", "Buffalo", "New England", E, std::nullopt},
        {"two-sided game without itself among the siblings", record("A", "Buffalo"), event(E, true),
         {other(" New England\t")}, E + ": will Buffalo win?", "Buffalo", "New England", E, std::nullopt},
        {"a third market (a draw)", record("A", "Arsenal"), event("Arsenal vs Chelsea", true),
         {other("Chelsea"), other("Tie", "C")}, "Arsenal vs Chelsea: " + T, "Yes", "No", "Arsenal vs Chelsea",
         "Arsenal"},
        {"a third market whose label the event title lacks", record("A", "Tie"), event("Arsenal vs Chelsea", true),
         {other("Chelsea"), other("Arsenal", "C")}, "Arsenal vs Chelsea: Tie", "Yes", "No", "Arsenal vs Chelsea", "Tie"},
        {"sides differing only in case", record("A", "Buffalo"), event(E, true), {other("BUFFALO")},
         E + ": " + T, "Yes", "No", E, "Buffalo"},
        {"the other side has no subtitle", record("A", "Buffalo"), event(E, true), {other(" ")}, E + ": " + T, "Yes",
         "No", E, "Buffalo"},
        {"not exclusive", record("A", "Over 45.5"), event(E, false), {other("Under 45.5")}, E + ": Over 45.5", "Yes",
         "No", E, "Over 45.5"},
        {"game without a subtitle", record("A", ""), event(E, true), {other("New England")}, E + ": " + T, "Yes", "No",
         E, std::nullopt},
        {"scope differing in case, series not a game", record("A", "Bills", plainTicker), event(E, true, "game"),
         {other("Patriots")}, T + " — Bills", "Yes", "No", std::nullopt, std::nullopt},
        {"scope Game makes any series a game", record("A", "Bills", plainTicker), event(E, true, "Game"),
         {other("Patriots")}, E + ": will Bills win?", "Bills", "Patriots", E, std::nullopt},
        {"game series without a scope", record("A", "Buffalo"), event(E, true, std::nullopt), {other("New England")},
         E + ": will Buffalo win?", "Buffalo", "New England", E, std::nullopt},
        {"an empty event title is never a game", record("A", "Bills"), event("", true), {other("Patriots")},
         T + " — Bills", "Yes", "No", std::nullopt, std::nullopt},
        {"an event title of spaces is a game", record("A", "Buffalo"), event("  ", true), {other("New England")},
         "  : will Buffalo win?", "Buffalo", "New England", "  ", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // No series is passed, so a game is recognised here from the event's scope or from the
        // series part of the event ticker.
        const auto market = c.market.toMarket(std::nullopt, c.event, c.siblings);
        ASSERT_TRUE(market);
        EXPECT_EQ(market->question, c.question);
        ASSERT_EQ(market->outcomes.size(), 2u);
        // The Yes price is the mid of 0.40 and 0.50 and is compared exactly; the No price is its
        // complement to 1, so it gets the comparison that tolerates rounding.
        EXPECT_EQ(market->outcomes[0], (Outcome{c.yes, 0.45, std::nullopt}));
        EXPECT_EQ(market->outcomes[1].name, c.no);
        EXPECT_DOUBLE_EQ(market->outcomes[1].price, 0.55);
        EXPECT_EQ(market->eventTitle, c.eventTitle);
        EXPECT_EQ(market->groupLabel, c.groupLabel);
    }
}

TEST(KalshiMapping, FillsTheMarketFields) {
    // A ticker, subtitle and event ticker from a series that is not a game, so the fields tied to
    // games can be expected to stay empty.
    KalshiMarketDTO dto = record("KXBTCD-25DEC14-T100000", "$100,000 or above", "KXBTCD-25DEC14");
    dto.title = "Bitcoin price on Dec 14?";
    dto.category = "Crypto";
    dto.rulesPrimary = "Resolves Yes if...";
    dto.volume = 5000;
    dto.volume24h = 700;
    dto.yesBidSize = 100;
    // The last trade lies outside the 0.40/0.50 book on purpose. Volumes must use it, 5,000 × 0.55
    // = 2,750, whereas the mid would give 2,250.
    dto.lastPrice = 0.55;
    dto.previousPrice = 0.50;
    dto.closeTime = "2025-12-14T22:00:00Z";
    // One hour before the close time. The end date is the earlier of the two, so this one is
    // expected below.
    dto.expectedExpiration = "2025-12-14T21:00:00Z";

    // The fourth value is the fee multiplier: the base taker rate 0.07 × 0.5 gives the 0.035
    // expected below. The series category, "Crypto Daily", takes precedence over the record's
    // "Crypto".
    const auto market = dto.toMarket(KalshiSeries{"KXBTCD", "Crypto Daily", std::nullopt, 0.5}, std::nullopt, {});
    ASSERT_TRUE(market);
    EXPECT_EQ(market->venue, Venue::kalshi);
    EXPECT_EQ(market->venueID, "KXBTCD-25DEC14-T100000");
    EXPECT_EQ(market->id(), "kalshi:KXBTCD-25DEC14-T100000");
    EXPECT_EQ(market->conditionID, std::nullopt);
    EXPECT_EQ(market->slug, std::nullopt);
    EXPECT_EQ(market->details, "Resolves Yes if...");
    EXPECT_EQ(market->category, "Crypto Daily");
    EXPECT_EQ(market->outcomes[0].tokenID, std::nullopt);
    EXPECT_EQ(market->outcomes[1].tokenID, std::nullopt);
    EXPECT_DOUBLE_EQ(market->volumeTotal, 2750) << "5,000 contracts at the last trade, 55¢";
    EXPECT_DOUBLE_EQ(market->volume24h, 385);
    EXPECT_DOUBLE_EQ(market->liquidity, 40);  // no liquidity given: 0.40 × 100 at the bid
    EXPECT_EQ(market->bestBid, 0.40);
    EXPECT_EQ(market->bestAsk, 0.50);
    ASSERT_TRUE(market->priceChange24h);
    // The change is the last price minus the previous one, 0.55 - 0.50. That difference is not
    // exact in doubles, hence the tolerance.
    EXPECT_NEAR(*market->priceChange24h, 0.05, 1e-12);
    EXPECT_EQ(market->endDate, DateParsing::parse("2025-12-14T21:00:00Z"));
    EXPECT_EQ(market->takerFeeRate, 0.035);
    EXPECT_EQ(market->eventSlug, "KXBTCD-25DEC14");
    EXPECT_EQ(market->exclusive, std::nullopt);
    EXPECT_EQ(market->exhaustive, std::nullopt);
    EXPECT_EQ(market->league, std::nullopt);
    EXPECT_EQ(market->gameStartTime, std::nullopt);
    EXPECT_EQ(market->gameStatus, std::nullopt);
    EXPECT_EQ(market->imageURL, std::nullopt);
}

TEST(KalshiMapping, VolumesAreDollarsAtTheLastTrade) {
    struct Case {
        const char* name;
        const char* last;  // as the venue writes it; null: the key is missing
        const char* bid;
        const char* ask;
        double volumeTotal;  // dollars
        double volume24h;
    };
    // 94,885 contracts in all, 7,300 today: at 10 cents about $9,488, not 94,885.
    const Case cases[] = {
        {"a 10-cent market", "0.1000", "0.0900", "0.1100", 9488.5, 730},
        {"a 90-cent market", "0.9000", "0.8900", "0.9100", 85396.5, 6570},
        {"no last trade sent: the mid of the book stands in", nullptr, "0.2900", "0.3100", 28465.5, 2190},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Quotes go in as text and pass through the page decoder, so a wrong key or a wrong scale
        // shows up here as well as a mistake in the mapping.
        Json market = testing::fakeKalshiMarket("KXRAIN-26MAR14-T1", "KXRAIN-26MAR14", 0, c.bid, c.ask);
        if (c.last) market["last_price_dollars"] = c.last;
        market["volume_fp"] = "94885.00";
        market["volume_24h_fp"] = "7300.00";
        // The price is multiplied in only by toMarket; the decoded volumes are still contract
        // counts. In the last row the mid of 0.29 and 0.31 is 0.30, and 94,885 × 0.30 = 28,465.5.
        const KalshiPage page = kalshiPageFromJson(JsonDocument(Json{{"markets", Json::array({market})}}));
        ASSERT_EQ(page.markets.size(), 1u);
        const auto mapped = page.markets[0].toMarket(std::nullopt, std::nullopt, {});
        ASSERT_TRUE(mapped);
        EXPECT_NEAR(mapped->volumeTotal, c.volumeTotal, 1e-6);
        EXPECT_NEAR(mapped->volume24h, c.volume24h, 1e-6);
    }
}

TEST(KalshiMapping, AReplyAsTheVenueSendsItTodayTakesItsLiquidityFromTheBook) {
    // Fixed-point strings throughout, no cent or integer fields, and the deprecated liquidity
    // figure at "0.0000" on every market.
    const KalshiPage page = kalshiPageFromJson(testing::fixtureDocument("kalshi/markets_2026.json"));
    ASSERT_EQ(page.markets.size(), 2u);
    // Zero, not absent: the decoder passes the figure on as sent. It is toMarket that has to read
    // 0 as "not given" and turn to the book, or every market in such a reply would show no
    // liquidity.
    EXPECT_EQ(page.markets[0].liquidity, 0);

    const auto bitcoin = page.markets[0].toMarket(std::nullopt, std::nullopt, {});
    ASSERT_TRUE(bitcoin);
    EXPECT_EQ(bitcoin->question, "Bitcoin price on Mar 14, 2026 at 5pm EDT? — $85,000 or above");
    EXPECT_DOUBLE_EQ(bitcoin->outcomes[0].price, 0.42);
    EXPECT_EQ(bitcoin->bestBid, 0.41);
    EXPECT_EQ(bitcoin->bestAsk, 0.43);
    EXPECT_DOUBLE_EQ(bitcoin->volumeTotal, 125340 * 0.42) << "contracts at the last trade, in dollars";
    EXPECT_DOUBLE_EQ(bitcoin->volume24h, 8120 * 0.42);
    // Price times size at each quote: 615 at the bid and 946 at the ask, 1,561 dollars together.
    EXPECT_DOUBLE_EQ(bitcoin->liquidity, 0.41 * 1500 + 0.43 * 2200);
    ASSERT_TRUE(bitcoin->priceChange24h);
    EXPECT_NEAR(*bitcoin->priceChange24h, 0.03, 1e-12);
    EXPECT_EQ(bitcoin->endDate, DateParsing::parse("2026-03-14T22:00:00Z"));

    // Nothing resting at the bid: the ask alone.
    const auto weather = page.markets[1].toMarket(std::nullopt, std::nullopt, {});
    ASSERT_TRUE(weather);
    EXPECT_DOUBLE_EQ(weather->outcomes[0].price, 0.08);
    EXPECT_DOUBLE_EQ(weather->liquidity, 0.09 * 300);
}

TEST(KalshiMapping, OptionalFieldsFallBack) {
    // Each row edits the same base record through change and looks only at the fields it concerns
    // through check, so a row can test several fields without listing the whole Market.
    struct Case {
        const char* name;
        std::function<void(KalshiMarketDTO&)> change;
        std::optional<KalshiSeries> series;
        std::function<void(const Market&)> check;
    };
    const Case cases[] = {
        {"no series: base rate and the record's category",
         [](KalshiMarketDTO& m) { m.category = "Sports"; }, std::nullopt,
         [](const Market& m) {
             // The base taker rate, used when there is no series and also when the series carries
             // no fee multiplier, as in the next row.
             EXPECT_EQ(m.takerFeeRate, 0.07);
             EXPECT_EQ(m.category, "Sports");
         }},
        {"series without a category keeps the record's",
         [](KalshiMarketDTO& m) { m.category = "Sports"; }, KalshiSeries{"KXNFLGAME"},
         [](const Market& m) {
             EXPECT_EQ(m.category, "Sports");
             EXPECT_EQ(m.takerFeeRate, 0.07);
         }},
        {"bid 0 and ask 1 are no quotes",
         [](KalshiMarketDTO& m) {
             // Prices count only strictly between 0 and 1. With both quotes unusable the price has
             // to come from the last trade, and that needs a positive volume, so lastPrice and
             // volume are set to keep the market from being dropped.
             m.yesBid = 0;
             m.yesAsk = 1;
             m.lastPrice = 0.5;
             m.volume = 3;
         },
         std::nullopt,
         [](const Market& m) {
             EXPECT_EQ(m.bestBid, std::nullopt);
             EXPECT_EQ(m.bestAsk, std::nullopt);
             EXPECT_EQ(m.outcomes[0].price, 0.5);
             EXPECT_EQ(m.outcomes[1].price, 0.5);
             EXPECT_EQ(m.liquidity, 0);
         }},
        {"a liquidity of 0 (the deprecated figure) leaves it to the book",
         [](KalshiMarketDTO& m) {
             m.liquidity = 0;
             m.yesBidSize = 100;
         },
         std::nullopt, [](const Market& m) { EXPECT_DOUBLE_EQ(m.liquidity, 40); }},
        {"liquidity given wins over the book",
         [](KalshiMarketDTO& m) {
             m.liquidity = 1500;
             m.yesBidSize = 100;
         },
         std::nullopt, [](const Market& m) { EXPECT_EQ(m.liquidity, 1500); }},
        {"previous price 0 gives no change",
         [](KalshiMarketDTO& m) {
             // A last price is set so that the previous price of 0 is the one reason for the
             // missing change.
             m.lastPrice = 0.45;
             m.previousPrice = 0;
         },
         std::nullopt, [](const Market& m) { EXPECT_EQ(m.priceChange24h, std::nullopt); }},
        {"only the expiration reads",
         [](KalshiMarketDTO& m) {
             // A date that cannot be read is skipped and does not spoil the other one. A plain day
             // without a time reads as well.
             m.closeTime = "not a date";
             m.expectedExpiration = "2025-12-15";
         },
         std::nullopt, [](const Market& m) { EXPECT_EQ(m.endDate, DateParsing::parse("2025-12-15")); }},
        {"close time earlier than expiration",
         [](KalshiMarketDTO& m) {
             // With its offset this is 01:00 UTC on the 15th, two hours before the expiration, so
             // the two must be compared as instants.
             m.closeTime = "2025-12-14T20:00:00-05:00";
             m.expectedExpiration = "2025-12-15T03:00:00Z";
         },
         std::nullopt, [](const Market& m) { EXPECT_EQ(m.endDate, DateParsing::parse("2025-12-15T01:00:00Z")); }},
        {"neither date reads",
         [](KalshiMarketDTO& m) {
             m.closeTime = "";
             m.expectedExpiration = "soon";
         },
         std::nullopt, [](const Market& m) { EXPECT_EQ(m.endDate, std::nullopt); }},
        {"no rules, no event ticker",
         [](KalshiMarketDTO& m) { m.eventTicker.reset(); }, std::nullopt,
         [](const Market& m) {
             EXPECT_EQ(m.details, "");
             EXPECT_EQ(m.eventSlug, std::nullopt);
             EXPECT_EQ(m.volumeTotal, 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KalshiMarketDTO dto = record("A", std::nullopt);
        c.change(dto);
        const auto market = dto.toMarket(c.series, std::nullopt, {});
        ASSERT_TRUE(market);
        c.check(*market);
    }
}

TEST(KalshiGameDays, ReadTheDateWrittenInTheEventTicker) {
    // The day is a number made of year, month and day digits, so 14 December 2025 is 20251214. The
    // text form drops the leading zero of the day and the year.
    struct Case {
        const char* ticker;
        bool game;
        std::optional<int> day;
        std::optional<std::string> text;
    };
    // The two questions are answered separately: a game series may carry no readable date, and a
    // dated ticker need not be a game. The series must match in upper case, but the month may be
    // in either case. The day is checked against 1 to 31 and not against the calendar, so 30
    // February passes while 00 and 32 do not. Text after the two day digits is ignored:
    // "25DEC1417" is the 14th. A doubled hyphen before the date is tolerated.
    const Case cases[] = {
        {"KXNFLGAME-25DEC14BUFNE", true, 20251214, "14 Dec"},
        {"KXNFLGAME-25dec14BUFNE", true, 20251214, "14 Dec"},
        {"KXNFLGAME-25DEC05BUFNE", true, 20251205, "5 Dec"},
        {"KXEPLGAME-25JAN05ARSCHE", true, 20250105, "5 Jan"},
        {"KXUFCFIGHT-26MAR07JONMIO", true, 20260307, "7 Mar"},
        {"KXATPCHALLENGERMATCH--25OCT01AB", true, 20251001, "1 Oct"},
        {"KXNFLGAME-25FEB30X", true, 20250230, "30 Feb"},
        {"KXNFLGAME-25DEC32", true, std::nullopt, std::nullopt},
        {"KXNFLGAME-25DEC00", true, std::nullopt, std::nullopt},
        {"KXNFLGAME-25DE", true, std::nullopt, std::nullopt},
        {"KXNFLGAME-25XYZ14", true, std::nullopt, std::nullopt},
        {"KXNFLGAME-2ADEC14", true, std::nullopt, std::nullopt},
        {"KXNFLGAME-25DEC1A", true, std::nullopt, std::nullopt},
        {"KXNFLGAME", true, std::nullopt, std::nullopt},
        {"KXNFL-25DEC14BUFNE", false, 20251214, "14 Dec"},
        {"kxnflgame-25DEC14", false, 20251214, "14 Dec"},
        {"KXBTCD-25DEC1417", false, 20251214, "14 Dec"},
        {"", false, std::nullopt, std::nullopt},
        {"---", false, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ticker);
        EXPECT_EQ(KalshiClient::isGame(c.ticker), c.game);
        EXPECT_EQ(KalshiClient::gameDay(c.ticker), c.day);
        EXPECT_EQ(KalshiClient::gameDayText(c.ticker), c.text);
    }
}

// dayKey uses the same digits as gameDay, so an instant and a ticker's date can be compared as
// plain integers. A fixed offset would not do: the rows cover both winter and summer time, and the
// last one crosses a year boundary.
TEST(KalshiGameDays, DayKeyIsTheCalendarDayInNewYork) {
    struct Case {
        const char* instant;
        int key;
    };
    const Case cases[] = {
        {"2025-12-14T03:00:00Z", 20251213},  // still the evening of the 13th in New York
        {"2025-12-14T05:00:00Z", 20251214},  // midnight in New York (EST, UTC-5)
        {"2025-12-14T04:59:59Z", 20251213},
        {"2025-07-04T03:59:59Z", 20250703},  // summer time, UTC-4
        {"2025-07-04T04:00:00Z", 20250704},
        {"2026-01-01T04:59:59Z", 20251231},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.instant);
        // The parsed date is dereferenced without a check, so each instant in the table must be
        // one that DateParsing can read.
        EXPECT_EQ(KalshiClient::dayKey(*DateParsing::parse(c.instant)), c.key);
    }
}

TEST(KalshiPaths, TickersBecomeOnePathSegmentOrNothing) {
    struct Case {
        const char* ticker;
        std::optional<std::string> segment;
    };
    // A ticker is passed through unchanged or refused; nothing is escaped or trimmed. Letters,
    // digits, hyphen, underscore and dot get through. "." and ".." consist of allowed characters
    // but are refused as a whole, because in a URL path they mean the current and the parent
    // level. Slash, "?", "#" and "%" would change how the path is read.
    const Case cases[] = {
        {"KXNFLGAME-25DEC14BUFNE", "KXNFLGAME-25DEC14BUFNE"},
        {"KXBTCD-25DEC14-T99999.99", "KXBTCD-25DEC14-T99999.99"},
        {"under_score", "under_score"},
        {"", std::nullopt},
        {".", std::nullopt},
        {"..", std::nullopt},
        {"../portfolio/balance", std::nullopt},
        {"KXFED?limit=1", std::nullopt},
        {"KXFED#x", std::nullopt},
        {"KXFED%2F..", std::nullopt},
        {"KX FED", std::nullopt},
        {"KXFÉD", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ticker);
        EXPECT_EQ(KalshiClient::pathSegment(c.ticker), c.segment);
    }
}

}  // namespace
}  // namespace ondrika
