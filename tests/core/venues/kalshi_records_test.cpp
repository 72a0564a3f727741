/*
 * Checks how Kalshi's JSON is decoded into records, and what those records compute from their own
 * fields. The decoders are strict about the few keys that identify a thing and lenient about the
 * rest: a missing ticker throws DecodeError, while an odd value in an optional field mostly reads
 * as absent. KalshiMilestone::parse differs, taking raw text and answering nullopt instead of
 * throwing. The price and book tests skip JSON and fill a record directly. The last test goes the
 * whole way, from a page through toMarket to the question.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "core/util/dates.h"
#include "core/venues/kalshi_records.h"
#include "support/fake_kalshi.h"

namespace ondrika {
namespace {

// Gives a record that decodes as it stands. Keys in extra are added or replace the ones here, so a
// row lists only what it is about.
Json market(const Json& extra) {
    Json json{{"ticker", "KXBTCD-25DEC14-T100000"}, {"title", "Bitcoin above 100,000?"}};
    json.update(extra);
    return json;
}

// Reads one optional number field of a decoded market.
using Field = std::function<std::optional<double>(const KalshiMarketDTO&)>;
// These readers let one table cover many fields: a row names the member it expects to be filled,
// and the loop calls it on the decoded record.
const Field yesBid = [](const KalshiMarketDTO& m) { return m.yesBid; };
const Field yesAsk = [](const KalshiMarketDTO& m) { return m.yesAsk; };
const Field lastPrice = [](const KalshiMarketDTO& m) { return m.lastPrice; };
const Field previousPrice = [](const KalshiMarketDTO& m) { return m.previousPrice; };
const Field volume = [](const KalshiMarketDTO& m) { return m.volume; };
const Field volume24h = [](const KalshiMarketDTO& m) { return m.volume24h; };
const Field liquidity = [](const KalshiMarketDTO& m) { return m.liquidity; };
const Field bidSize = [](const KalshiMarketDTO& m) { return m.yesBidSize; };

// Prices have two keys. The dollar key is tried first; if its value is missing or cannot be read
// as a number, the cent key is used and divided by 100. Volumes follow the same order with an _fp
// key and a plain key, but both count contracts, so nothing is scaled.
TEST(KalshiMarketDecoding, NumbersComeFromTheDollarKeyElseFromCentsAndMayBeText) {
    struct Case {
        const char* name;
        // A braced list whose elements are all pairs starting with a string becomes a JSON object,
        // which is why these rows need no explicit Json::object() unless they are empty.
        Json extra;
        Field field;
        std::optional<double> expected;
    };
    // Numbers may arrive as JSON numbers or as text, but booleans and objects are not numbers.
    // Liquidity is also in cents under its plain key: 150000 becomes 1,500 dollars. When both keys
    // are readable they are not compared, so 0.3 stands even next to 70 cents.
    const Case cases[] = {
        {"dollar text wins over cents", {{"yes_bid_dollars", "0.4500"}, {"yes_bid", 46}}, yesBid, 0.45},
        {"cents alone are divided by 100", {{"yes_bid", 46}}, yesBid, 0.46},
        {"cents as text", {{"yes_ask", "55"}}, yesAsk, 0.55},
        {"unreadable dollar text counts as nothing", {{"yes_bid_dollars", "n/a"}, {"yes_bid", 46}}, yesBid, 0.46},
        {"null dollar value counts as nothing", {{"last_price_dollars", nullptr}, {"last_price", 52}}, lastPrice, 0.52},
        {"disagreeing quotes keep the dollars", {{"previous_price_dollars", 0.3}, {"previous_price", 70}},
         previousPrice, 0.3},
        {"an object reads as nothing", {{"yes_bid_dollars", Json::object()}}, yesBid, std::nullopt},
        {"a boolean reads as nothing", {{"yes_ask", true}}, yesAsk, std::nullopt},
        {"missing price", Json::object(), lastPrice, std::nullopt},
        {"plain volume is not scaled", {{"volume", 1200}}, volume, 1200},
        {"volume_fp wins", {{"volume_fp", "1500.50"}, {"volume", 1200}}, volume, 1500.5},
        {"24h volume falls back to the plain key", {{"volume_24h_fp", "x"}, {"volume_24h", 300}}, volume24h, 300},
        {"liquidity in cents", {{"liquidity", 150000}}, liquidity, 1500},
        {"liquidity in dollars", {{"liquidity_dollars", "1234.5"}, {"liquidity", 1}}, liquidity, 1234.5},
        {"bid size only from its _fp key", {{"yes_bid_size", 10}}, bidSize, std::nullopt},
        {"bid size from text", {{"yes_bid_size_fp", "25.00"}}, bidSize, 25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto decoded = kalshiMarketFromJson(JsonDocument(market(c.extra)));
        // The comparison is exact. It holds for cents because dividing 46 by 100 rounds to the
        // same double as the literal 0.46; multiplying by 0.01 need not.
        EXPECT_EQ(c.field(decoded), c.expected);
    }
}

TEST(KalshiMarketDecoding, TextFieldsAreLenientAndTheYesSubtitleWins) {
    struct Case {
        const char* name;
        Json extra;
        std::optional<std::string> subtitle;
    };
    // What counts is whether the Yes subtitle is text, not whether it says anything. An empty
    // string is kept and hides the other subtitle, while a number is passed over.
    const Case cases[] = {
        {"yes subtitle", {{"yes_sub_title", "Buffalo"}, {"subtitle", "other"}}, "Buffalo"},
        {"empty yes subtitle is kept", {{"yes_sub_title", ""}, {"subtitle", "other"}}, ""},
        {"subtitle when yes subtitle is missing", {{"subtitle", "other"}}, "other"},
        {"subtitle when yes subtitle is a number", {{"yes_sub_title", 5}, {"subtitle", "other"}}, "other"},
        {"neither", Json::object(), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kalshiMarketFromJson(JsonDocument(market(c.extra))).subtitle, c.subtitle);
    }

    // A number, a null and a boolean in optional text fields all read as absent, and the record
    // still decodes. The close time stays as the text that was sent; it is turned into a date only
    // when the record is mapped.
    const auto decoded = kalshiMarketFromJson(JsonDocument(market({{"event_ticker", 12},
                                                      {"category", "Crypto"},
                                                      {"rules_primary", nullptr},
                                                      {"close_time", "2025-12-14T22:00:00Z"},
                                                      {"expected_expiration_time", false}})));
    EXPECT_EQ(decoded.eventTicker, std::nullopt);
    EXPECT_EQ(decoded.category, "Crypto");
    EXPECT_EQ(decoded.rulesPrimary, std::nullopt);
    EXPECT_EQ(decoded.closeTime, "2025-12-14T22:00:00Z");
    EXPECT_EQ(decoded.expectedExpiration, std::nullopt);
}

TEST(KalshiMarketDecoding, TheTickerMustBeTextAndTheDeprecatedTitleMayBeMissing) {
    // Without a ticker there is nothing to identify the market by, so a missing one and a null one
    // both throw, as does a top level that is not an object.
    const Json failing[] = {
        {{"title", "T"}},
        {{"ticker", nullptr}, {"title", "T"}},
        Json::array(),
    };
    for (const auto& json : failing) {
        SCOPED_TRACE(json.dump());
        EXPECT_THROW(kalshiMarketFromJson(JsonDocument(json)), DecodeError);
    }
    // The title is a plain string, so missing, wrongly typed and null all end as "". toMarket
    // relies on that to pick another heading for the question.
    const Json untitled[] = {{{"ticker", "A"}}, {{"ticker", "A"}, {"title", 3}}, {{"ticker", "A"}, {"title", nullptr}}};
    for (const auto& json : untitled) {
        SCOPED_TRACE(json.dump());
        EXPECT_EQ(kalshiMarketFromJson(JsonDocument(json)).title, "");
    }
}

TEST(KalshiPageDecoding, OneBrokenMarketFailsThePageAndTheCursorIsOptional) {
    const Json good = market(Json::object());
    // Has a title but no ticker, the one field a market cannot do without.
    const Json broken = {{"title", "No ticker"}};

    // A braced list of objects becomes an array, since its elements are not key and value pairs.
    const auto page = kalshiPageFromJson(JsonDocument(Json{{"markets", {good, good}}}));
    EXPECT_EQ(page.markets.size(), 2u);
    EXPECT_EQ(page.cursor, std::nullopt);
    EXPECT_EQ(kalshiPageFromJson(JsonDocument(Json{{"markets", Json::array()}, {"cursor", nullptr}})).cursor, std::nullopt);
    EXPECT_EQ(kalshiPageFromJson(JsonDocument(Json{{"markets", Json::array()}, {"cursor", "abc"}})).cursor, "abc");

    try {
        // One bad market fails the whole page, so a caller gets either the complete list or an
        // error. The path in the error counts from zero: the broken market is second, hence
        // markets[1].
        kalshiPageFromJson(JsonDocument(Json{{"markets", {good, broken}}}));
        // FAIL records the failure and returns from the test, so it does not end up in the catch
        // below.
        FAIL() << "a page with a market without a ticker decoded";
    } catch (const DecodeError& error) {
        EXPECT_EQ(error.path(), "markets[1].ticker");
    }
    // The cursor may be missing or null, but a value of another type throws, unlike the optional
    // text of a market. The markets list itself is required.
    EXPECT_THROW(kalshiPageFromJson(JsonDocument(Json{{"markets", Json::array()}, {"cursor", 5}})), DecodeError);
    EXPECT_THROW(kalshiPageFromJson(JsonDocument(Json{{"cursor", "abc"}})), DecodeError);
}

// Nothing in a series is required, not even its ticker, which falls back to "". A wrongly typed
// value costs only its own field. Whole records are compared, so a stray value in a field the row
// does not mention also fails.
TEST(KalshiSeriesDecoding, AnyObjectIsASeries) {
    struct Case {
        const char* name;
        Json json;
        KalshiSeries expected;
    };
    // The expected values are given in the order ticker, category, fee type, fee multiplier. The
    // multiplier may be text, so "0.5" reads as 0.5, while "half" reads as absent.
    const Case cases[] = {
        {"everything", {{"ticker", "KXFED"}, {"category", "Economics"}, {"fee_type", "quadratic"}, {"fee_multiplier", 1}},
         {"KXFED", "Economics", "quadratic", 1.0}},
        {"no ticker", {{"category", "Sports"}}, {"", "Sports", std::nullopt, std::nullopt}},
        {"multiplier as text", {{"ticker", "KXRT"}, {"fee_multiplier", "0.5"}}, {"KXRT", std::nullopt, std::nullopt, 0.5}},
        {"wrong types read as absent", {{"ticker", 7}, {"category", 1}, {"fee_type", false}, {"fee_multiplier", "half"}},
         {"", std::nullopt, std::nullopt, std::nullopt}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kalshiSeriesFromJson(JsonDocument(c.json)), c.expected);
    }
}

TEST(KalshiEventDecoding, OnlyTheEventTickerIsRequired) {
    struct Case {
        const char* name;
        Json json;
        KalshiEventInfo expected;
    };
    // Only a real true makes an event exclusive; null, the text "true" and a missing key all give
    // false. The scope is read from inside product_metadata, and metadata that is not an object
    // gives no scope even if its text is "Game". Both matter later: toMarket names the two sides
    // only for an exclusive game.
    const Case cases[] = {
        {"a game",
         {{"event_ticker", "KXNFLGAME-25DEC14BUFNE"},
          {"title", "Buffalo at New England"},
          {"sub_title", "Dec 14"},
          {"mutually_exclusive", true},
          {"product_metadata", {{"competition_scope", "Game"}, {"other", 1}}}},
         {"KXNFLGAME-25DEC14BUFNE", "Buffalo at New England", "Dec 14", true, "Game"}},
        {"exclusivity null", {{"event_ticker", "E"}, {"mutually_exclusive", nullptr}}, {"E", "", std::nullopt, false, std::nullopt}},
        {"metadata a string", {{"event_ticker", "E"}, {"title", "T"}, {"product_metadata", "Game"}},
         {"E", "T", std::nullopt, false, std::nullopt}},
        {"scope not text", {{"event_ticker", "E"}, {"product_metadata", {{"competition_scope", 3}}}},
         {"E", "", std::nullopt, false, std::nullopt}},
        {"scope null", {{"event_ticker", "E"}, {"product_metadata", {{"competition_scope", nullptr}}}},
         {"E", "", std::nullopt, false, std::nullopt}},
        {"title and subtitle of other types", {{"event_ticker", "E"}, {"title", 1}, {"sub_title", 2}, {"mutually_exclusive", "true"}},
         {"E", "", std::nullopt, false, std::nullopt}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kalshiEventFromJson(JsonDocument(c.json)), c.expected);
    }
    // The event ticker is the exception to the leniency above: missing or not text, it throws.
    EXPECT_THROW(kalshiEventFromJson(JsonDocument(Json{{"title", "T"}})), DecodeError);
    EXPECT_THROW(kalshiEventFromJson(JsonDocument(Json{{"event_ticker", 5}})), DecodeError);
}

// The mid is used when both quotes lie strictly between 0 and 1, are not crossed and are at most
// about 0.1 apart. Otherwise the last trade is taken, if it is itself strictly between 0 and 1,
// some volume has traded and it does not fall outside the quotes that are usable.
TEST(KalshiReliablePrice, TrustsATightBookElseALastTradeInsideIt) {
    struct Case {
        const char* name;
        std::optional<double> bid, ask, last, volume;
        std::optional<double> expected;
    };
    // With 0.30/0.60 the spread is 0.30, so the last trade decides: 0.55 lies between the quotes
    // and is taken, 0.62 and 0.25 do not and give nothing. An unknown volume counts like zero. A
    // quote of 0 or 1 sets no bound, so with bid 0.2 and ask 1.0 a last of 0.9 is accepted. In a
    // crossed book of 0.6/0.5 the last of 0.55 is below the bid and above the ask, so no price
    // remains.
    const Case cases[] = {
        {"midpoint of a tight book", 0.40, 0.50, std::nullopt, std::nullopt, 0.45},
        {"0.45/0.55 is a hair wider than 0.1, so the last trade decides", 0.45, 0.55, 0.52, 5, 0.52},
        {"0.45/0.55 without a usable last", 0.45, 0.55, std::nullopt, 5, std::nullopt},
        {"wide book, last inside, traded", 0.30, 0.60, 0.55, 10, 0.55},
        {"wide book, never traded", 0.30, 0.60, 0.55, 0, std::nullopt},
        {"wide book, volume unknown", 0.30, 0.60, 0.55, std::nullopt, std::nullopt},
        {"last above the ask", 0.30, 0.60, 0.62, 10, std::nullopt},
        {"last below the bid", 0.30, 0.60, 0.25, 10, std::nullopt},
        {"no bid, last under a small ask", std::nullopt, 0.05, 0.03, 4, 0.03},
        {"neither quote usable", 0.0, 0.0, 0.5, 1, 0.5},
        {"ask of 1 is not usable", 0.2, 1.0, 0.9, 1, 0.9},
        {"crossed book falls to the last", 0.6, 0.5, 0.55, 1, std::nullopt},
        {"last of 1 is not a price", std::nullopt, std::nullopt, 1.0, 9, std::nullopt},
        {"last of 0 is not a price", std::nullopt, std::nullopt, 0.0, 9, std::nullopt},
        {"nothing at all", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KalshiMarketDTO dto;
        dto.yesBid = c.bid;
        dto.yesAsk = c.ask;
        dto.lastPrice = c.last;
        dto.volume = c.volume;
        EXPECT_EQ(dto.reliablePrice(), c.expected);
    }
}

// Each side contributes price times size, and a side without a size adds nothing. Both quotes must
// still be usable prices, or there is no figure at all, even if one side has a size.
TEST(KalshiTopOfBook, AddsTheDollarsRestingAtBothQuotes) {
    struct Case {
        const char* name;
        std::optional<double> bid, ask, bidSize, askSize;
        std::optional<double> expected;
    };
    // For example 0.50 × 100 + 0.60 × 10 = 56. Crossed quotes are accepted here, unlike in
    // reliablePrice: 0.7 × 10 + 0.6 × 10 = 13.
    const Case cases[] = {
        {"bid side only sized", 0.50, 0.55, 100, std::nullopt, 50},
        {"both sides", 0.50, 0.60, 100, 10, 56},
        {"bid of 0", 0.0, 0.55, 100, 100, std::nullopt},
        {"ask of 1", 0.5, 1.0, 100, 100, std::nullopt},
        {"no sizes", 0.5, 0.55, std::nullopt, std::nullopt, std::nullopt},
        {"crossed book still counts", 0.7, 0.6, 10, 10, 13},
        {"no ask", 0.5, std::nullopt, 10, 10, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KalshiMarketDTO dto;
        dto.yesBid = c.bid;
        dto.yesAsk = c.ask;
        dto.yesBidSize = c.bidSize;
        dto.yesAskSize = c.askSize;
        const auto total = dto.topOfBookDollars();
        // Presence is compared first and ends the test on a mismatch, so a computed total
        // guarantees that the expected value can be dereferenced too.
        ASSERT_EQ(total.has_value(), c.expected.has_value());
        if (total) {
            EXPECT_NEAR(*total, *c.expected, 1e-9);
        }
    }
}

TEST(KalshiMilestoneParse, FindsTheAskedGameByPrimaryTickersFirst) {
    const std::string event = "KXNFLGAME-25DEC14BUFNE";
    // The asked event is second in its list, which shows that any position counts. Start, status
    // and end all differ from those of the main-game milestone below, so the result tells which
    // one was chosen.
    const Json primary = {{"primary_event_tickers", {"OTHER", event}},
                          {"start_date", "2025-12-14T18:00:00Z"},
                          {"end_date", "2025-12-14T21:30:00.500Z"},
                          {"details", {{"status", "Final"}}}};
    // Names the event only inside its details and has no primary list, so it can be found only by
    // the second, weaker rule.
    const Json main = {{"details", {{"main_game_event_ticker", event}, {"status", "live"}}},
                       {"start_date", "2025-12-14T17:00:00Z"}};
    const Json unrelated = {{"primary_event_tickers", {"OTHER"}}, {"details", {{"status", "live"}}}};

    struct Case {
        const char* name;
        // Raw text instead of Json, because parse takes the reply body and must also cope with one
        // that is not JSON.
        std::string body;
        std::optional<KalshiMilestone> expected;
    };
    const auto at = [](const char* text) { return DateParsing::parse(text); };
    // The whole list is searched by primary tickers before main games are considered, so a primary
    // match in third place beats a main game in first. A match with nothing readable gives an
    // empty milestone, which is not the same as nullopt, meaning no match. A primary list with one
    // element that is not text is ignored entirely, even if it names the event. One milestone that
    // is not an object voids the whole list, including a good match before it.
    const Case cases[] = {
        {"only as the main game of the second",
         Json{{"milestones", {unrelated, main}}}.dump(),
         KalshiMilestone{at("2025-12-14T17:00:00Z"), std::nullopt, "live"}},
        {"primary of the third beats main game of the first",
         Json{{"milestones", {main, unrelated, primary}}}.dump(),
         KalshiMilestone{at("2025-12-14T18:00:00Z"), at("2025-12-14T21:30:00.500Z"), "Final"}},
        {"match with nothing readable",
         Json{{"milestones", {{{"primary_event_tickers", {event}}, {"start_date", "soon"}, {"details", "x"}}}}}.dump(),
         KalshiMilestone{}},
        {"primary tickers with a non-text element are passed over",
         Json{{"milestones", {{{"primary_event_tickers", {event, 3}}}}}}.dump(), std::nullopt},
        {"tickers compared exactly", Json{{"milestones", {{{"primary_event_tickers", {"kxnflgame-25dec14bufne"}}}}}}.dump(),
         std::nullopt},
        {"no match", Json{{"milestones", {unrelated}}}.dump(), std::nullopt},
        {"empty list", R"({"milestones": []})", std::nullopt},
        {"an element that is not an object", Json{{"milestones", {primary, 5}}}.dump(), std::nullopt},
        {"milestones not a list", R"({"milestones": {}})", std::nullopt},
        {"top level a list", R"([])", std::nullopt},
        {"not JSON", "<html>", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KalshiMilestone::parse(c.body, event), c.expected);
    }
}

TEST(KalshiPageDecoding, AMarketWithoutItsDeprecatedTitleKeepsThePageAndIsNamedByItsEventOrSide) {
    // As the venue sends it now: numbers as text, and one market without "title".
    Json titled = testing::fakeKalshiMarket("KXRAIN-26MAR14-T1", "KXRAIN-26MAR14", 0, "0.4000", "0.4400");
    titled["title"] = "Rain in New York on Mar 14?";
    titled["yes_sub_title"] = "Above 1 inch";
    // A copy, so both markets share event, quotes and volumes and differ in ticker, side and title
    // only.
    Json untitled = titled;
    untitled.erase("title");
    untitled["ticker"] = "KXRAIN-26MAR14-T2";
    untitled["yes_sub_title"] = "Above 2 inches";
    const KalshiPage page = kalshiPageFromJson(JsonDocument(Json{{"markets", {titled, untitled}}, {"cursor", ""}}));
    ASSERT_EQ(page.markets.size(), 2u);

    struct Case {
        const char* name;
        std::optional<KalshiEventInfo> event;
        const char* question;
    };
    // No scope is given and the series is not a game, so the event's title does not head the
    // question as a game's would; it stands in for the title the market lacks. Without an event
    // the side's label is all that is left, and it is used alone, with no dash before it.
    const Case cases[] = {
        {"the event's title heads it", KalshiEventInfo{"KXRAIN-26MAR14", "Rain in NYC on Mar 14?", std::nullopt, false},
         "Rain in NYC on Mar 14? — Above 2 inches"},
        {"without the event, the Yes side's own title", std::nullopt, "Above 2 inches"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The page's own markets serve as siblings, so the list includes the market being mapped.
        const auto market = page.markets[1].toMarket(std::nullopt, c.event, page.markets);
        ASSERT_TRUE(market);
        EXPECT_EQ(market->question, c.question);
    }
    // A market with a title of its own keeps it. The result is dereferenced directly, which relies
    // on the 0.40/0.44 book being tight enough to give a price.
    EXPECT_EQ(page.markets[0].toMarket(std::nullopt, std::nullopt, {})->question,
              "Rain in New York on Mar 14? — Above 1 inch");
}

}  // namespace
}  // namespace ondrika
