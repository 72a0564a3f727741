/*
 * Checks how Polymarket's JSON becomes the application's own markets, trades, positions and
 * leaderboard entries. Decoding goes in two steps: a FromJson function reads a wire record and
 * throws DecodeError naming the key it could not accept, then toMarket, toTrade, toPosition or
 * toEntry maps the record, and the first two may drop it by returning nothing. The market list
 * also has a direct reading, gammaMarketPageFromJson, and the helpers below hold it to the same
 * results and the same error texts as the two-step way. Times are judged against one fixed noon,
 * so game status does not depend on when the tests run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/util/dates.h"
#include "core/venues/polymarket_records.h"
#include "support/decode_failure.h"
#include "support/fixtures.h"

namespace ondrika {
namespace {

using namespace std::chrono_literals;

// Stands for the current time in each mapping. Game starts in the cases are chosen around it:
// 13:00Z is still to come, 11:00Z is past.
const TimePoint noon = *DateParsing::parse("2026-03-01T12:00:00Z");

// A market record with the keys every case shares, plus the case's own (which may replace them).
Json marketWith(const Json& extra) {
    // Outcomes and prices are JSON lists written as text inside a string, which is the form the
    // record requires; a real array there fails to decode.
    Json market = {{"id", "1"}, {"question", "Will it rain?"}, {"outcomes", R"(["Yes","No"])"},
                   {"outcomePrices", R"(["0.6","0.4"])"}};
    // A null in extra is stored as a null value and does not remove the key, so the cases called
    // "missing" that pass nullptr send an explicit null.
    for (const auto& [key, value] : extra.items()) market[key] = value;
    return market;
}

// The market list's reading of a reply as the records it held and the markets they gave.
std::pair<std::size_t, std::vector<Market>> listed(JsonView reply) {
    // The record count includes markets that were dropped, so it can be larger than the number of
    // markets returned.
    auto page = gammaMarketPageFromJson(reply, noon);
    return {page.records, std::move(page.markets)};
}

// The same reply read as wire records, each mapped on its own.
std::pair<std::size_t, std::vector<Market>> listedThroughRecords(JsonView reply) {
    const auto records = gammaMarketsFromJson(reply);
    std::vector<Market> markets;
    for (const auto& record : records) {
        // A record that reads well but cannot be used gives no market. It is skipped here yet
        // still counted in records.size(), which matches the count of the direct reading.
        if (auto market = record.toMarket(noon)) markets.push_back(std::move(*market));
    }
    return {records.size(), std::move(markets)};
}

// The market of one record, as the market list maps it; the record read and mapped on its own
// must give the same.
std::optional<Market> mapped(const Json& extra) {
    // The record goes through the list reading first and then alone through the two-step way.
    // Cases built on this helper therefore test both paths, and a change made to one of them shows
    // up as a mismatch here.
    const JsonDocument reply(Json::array({marketWith(extra)}));
    const auto [records, markets] = listed(reply);
    // The count stays 1 even when the market itself is dropped.
    EXPECT_EQ(records, 1u);
    const auto alone = gammaMarketFromJson(JsonDocument(marketWith(extra))).toMarket(noon);
    EXPECT_EQ(markets.empty() ? std::nullopt : std::optional<Market>(markets.front()), alone);
    return alone;
}

// Where decoding `json` fails, or none when it reads.
template <class Decode>
std::optional<std::string> failurePath(Decode decode, const Json& json) {
    // The document is made inside the lambda and lives until decode returns, so a decoder that
    // takes a view of it can read it throughout the call.
    const auto failure = testing::decodeFailure([&] { decode(JsonDocument(json)); });
    if (!failure) return std::nullopt;
    return failure->path();
}

// The whole sentence of the failure, or none when it reads.
template <class Decode>
std::optional<std::string> failureText(Decode decode, const Json& json) {
    // Comparing the full sentence catches two readers that fail at the same key but for different
    // stated reasons, which the path alone would not show.
    const auto failure = testing::decodeFailure([&] { decode(JsonDocument(json)); });
    if (!failure) return std::nullopt;
    return std::string(failure->what());
}

TEST(GammaMarketRecord, OutcomesPairNamesWithTheirReadablePrices) {
    struct Case {
        const char* name;
        Json extra;
        std::vector<Outcome> outcomes;  // empty: the market is dropped
    };
    // Unreadable prices are removed first and the rest are then paired with the names by position.
    // From "0.6", "abc", "0.3" remain 0.6 and 0.3, so "No" gets 0.3. With "0.6", "x" only one
    // price is left for two names and the market is dropped. Token ids are paired by position too,
    // but a missing one merely leaves that outcome without an id.
    const Case cases[] = {
        {"one token id for two names leaves the second without one",
         {{"clobTokenIds", R"(["t1"])"}},
         {{"Yes", 0.6, "t1"}, {"No", 0.4, std::nullopt}}},
        {"token ids beyond the names are ignored",
         {{"clobTokenIds", R"(["t1","t2","t3"])"}},
         {{"Yes", 0.6, "t1"}, {"No", 0.4, "t2"}}},
        {"no token list gives outcomes without token ids", Json::object(), {{"Yes", 0.6, std::nullopt}, {"No", 0.4, std::nullopt}}},
        {"an unreadable middle price is skipped, pairing the second name with the third price",
         {{"outcomePrices", R"(["0.6","abc","0.3"])"}},
         {{"Yes", 0.6, std::nullopt}, {"No", 0.3, std::nullopt}}},
        {"one unreadable price of two leaves too few prices", {{"outcomePrices", R"(["0.6","x"])"}}, {}},
        {"prices that are not finite do not read", {{"outcomePrices", R"(["nan","inf"])"}}, {}},
        {"outcome text that is not a JSON list of strings gives no names", {{"outcomes", "Yes,No"}}, {}},
        {"a list holding a number is not a list of strings", {{"outcomes", R"(["Yes",2])"}}, {}},
        {"an empty name list drops the market", {{"outcomes", "[]"}, {"outcomePrices", "[]"}}, {}},
        {"missing outcomes drop the market", {{"outcomes", nullptr}}, {}},
        {"prices are kept as sent, without clamping",
         {{"outcomePrices", R"(["1.2","-0.1"])"}},
         {{"Yes", 1.2, std::nullopt}, {"No", -0.1, std::nullopt}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto market = mapped(c.extra);
        // An empty expected list can stand for "dropped" because a market without outcomes is
        // never produced: the case with "[]" for both lists is dropped as well.
        if (c.outcomes.empty()) {
            EXPECT_FALSE(market.has_value());
        } else {
            ASSERT_TRUE(market.has_value());
            EXPECT_EQ(market->outcomes, c.outcomes);
        }
    }
}

TEST(GammaMarketRecord, StrictAndRequiredKeysFailTheRecordNamingTheKey) {
    struct Case {
        const char* name;
        Json market;
        const char* path;
    };
    // These keys are strict: a value of the wrong type fails the record and is not treated as
    // absent. The first case is written out by hand because marketWith would supply a question.
    const Case cases[] = {
        {"no question", {{"id", "1"}, {"outcomes", "[]"}}, "question"},
        {"a question that is a number", marketWith({{"question", 5}}), "question"},
        {"outcomes as a real JSON array", marketWith({{"outcomes", Json::array({"Yes", "No"})}}), "outcomes"},
        {"a slug that is a number", marketWith({{"slug", 7}}), "slug"},
        {"a category that is a list", marketWith({{"category", Json::array()}}), "category"},
        {"an end date that is a number", marketWith({{"endDate", 1700000000}}), "endDate"},
        {"token ids as an object", marketWith({{"clobTokenIds", Json::object()}}), "clobTokenIds"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failurePath(gammaMarketFromJson, c.market), c.path);
        // The market list fails the reply the same way, naming the record.
        const Json reply = Json::array({marketWith({}), c.market});
        // The good record in front puts the bad one at index 1, so the path becomes, for example,
        // "[1].slug".
        EXPECT_EQ(failurePath(listed, reply), std::string("[1].") + c.path);
        // Two missing failures would compare equal as well, but the check above has already shown
        // that the list reading fails.
        EXPECT_EQ(failureText(listed, reply), failureText(listedThroughRecords, reply));
    }
}

TEST(GammaMarketRecord, OneBadMarketFailsTheWholeReplyNamingItsIndex) {
    // A null question counts as a missing one, and the good market at index 0 does not rescue the
    // reply: nothing is returned in part.
    const Json reply = Json::array({marketWith({}), marketWith({{"question", nullptr}})});
    EXPECT_EQ(failurePath(gammaMarketsFromJson, reply), "[1].question");
    EXPECT_EQ(failurePath(listed, reply), "[1].question");
    // Two wrong shapes: an object where the list belongs, and a list whose element is not an
    // object.
    for (const Json& notAList : {Json(Json::object()), Json(Json::array({"not a market"}))}) {
        SCOPED_TRACE(notAList.dump());
        EXPECT_THROW(gammaMarketsFromJson(JsonDocument(notAList)), DecodeError);
        // The line above proves that the record reading throws, so equal texts mean that the
        // direct reading fails here too.
        EXPECT_EQ(failureText(listed, notAList), failureText(listedThroughRecords, notAList));
    }
}

TEST(GammaMarketRecord, LenientKeysNeverFail) {
    struct Case {
        const char* name;
        Json extra;
        std::function<void(const Market&)> check;
    };
    // For these keys a wrong type leads to a fallback or an absent value, not to a failure. What
    // counts is whether the preferred key can be read, not whether it is there: volumeNum "lots"
    // with volume "99" gives 99, while volumeNum "12.5" with volume 99 gives 12.5. Numbers may
    // come as JSON numbers or as text. The value 18446744073709551615 does not fit a signed 64-bit
    // integer and has to be read as a double, which rounds it to 2^64.
    const Case cases[] = {
        {"an id given as an integer is written in decimal", {{"id", 12345}},
         [](const Market& m) { EXPECT_EQ(m.venueID, "12345"); }},
        {"an id that is neither string nor integer reads 0", {{"id", Json::array()}},
         [](const Market& m) { EXPECT_EQ(m.venueID, "0"); }},
        {"a missing id reads 0", {{"id", nullptr}}, [](const Market& m) { EXPECT_EQ(m.venueID, "0"); }},
        {"volumeNum as a numeric string wins over volume", {{"volumeNum", "12.5"}, {"volume", 99}},
         [](const Market& m) { EXPECT_EQ(m.volumeTotal, 12.5); }},
        {"a non-numeric volumeNum falls back to volume", {{"volumeNum", "lots"}, {"volume", "99"}},
         [](const Market& m) { EXPECT_EQ(m.volumeTotal, 99); }},
        {"a null volumeNum falls back to volume", {{"volumeNum", nullptr}, {"volume", 7}},
         [](const Market& m) { EXPECT_EQ(m.volumeTotal, 7); }},
        {"no volume at all is 0", Json::object(), [](const Market& m) { EXPECT_EQ(m.volumeTotal, 0); }},
        {"a volume past 64 bits signed reads as a number", {{"volume", 18446744073709551615u}},
         [](const Market& m) { EXPECT_EQ(m.volumeTotal, 18446744073709551615.0); }},
        {"a negative whole change reads as a number", {{"oneDayPriceChange", -2}},
         [](const Market& m) { EXPECT_EQ(m.priceChange24h, -2.0); }},
        {"liquidityNum wins over liquidity", {{"liquidityNum", 3}, {"liquidity", 4}},
         [](const Market& m) { EXPECT_EQ(m.liquidity, 3); }},
        {"a broken liquidityNum falls back to liquidity", {{"liquidityNum", true}, {"liquidity", "4"}},
         [](const Market& m) { EXPECT_EQ(m.liquidity, 4); }},
        {"quotes and change read from strings", {{"bestBid", "0.58"}, {"bestAsk", 0.61}, {"oneDayPriceChange", "-0.02"}, {"volume24hr", "8"}},
         [](const Market& m) {
             // The same record mixes text and plain numbers, so each key has to accept either form
             // by itself.
             EXPECT_EQ(m.bestBid, 0.58);
             EXPECT_EQ(m.bestAsk, 0.61);
             EXPECT_EQ(m.priceChange24h, -0.02);
             EXPECT_EQ(m.volume24h, 8);
         }},
        {"unreadable quotes are absent", {{"bestBid", "n/a"}, {"bestAsk", Json::object()}},
         [](const Market& m) {
             // An unreadable quote stays absent and does not become 0, unlike the total volume,
             // which falls back to 0 when nothing can be read.
             EXPECT_FALSE(m.bestBid);
             EXPECT_FALSE(m.bestAsk);
         }},
        {"an event list with a malformed event is dropped whole",
         {{"events", Json::array({{{"title", "E"}}, {{"title", 5}}})}},
         [](const Market& m) { EXPECT_FALSE(m.eventTitle); }},
        {"events that are not a list are absent", {{"events", "x"}}, [](const Market& m) { EXPECT_FALSE(m.eventTitle); }},
        {"the first event gives the event title and slug",
         {{"events", Json::array({{{"title", "E1"}, {"slug", "e1"}}, {{"title", "E2"}}})}},
         [](const Market& m) {
             // Both values come from the first event; the second event's title must not replace
             // them.
             EXPECT_EQ(m.eventTitle, "E1");
             EXPECT_EQ(m.eventSlug, "e1");
         }},
        {"an empty group title is no label", {{"groupItemTitle", ""}}, [](const Market& m) { EXPECT_FALSE(m.groupLabel); }},
        {"a group title is the label", {{"groupItemTitle", "↑ 100k"}}, [](const Market& m) { EXPECT_EQ(m.groupLabel, "↑ 100k"); }},
        {"a group title of the wrong type is ignored", {{"groupItemTitle", 3}}, [](const Market& m) { EXPECT_FALSE(m.groupLabel); }},
        {"no description is the empty text", Json::object(), [](const Market& m) { EXPECT_EQ(m.details, ""); }},
        {"the end date reads as a time", {{"endDate", "2026-06-30T12:00:00Z"}},
         [](const Market& m) { EXPECT_EQ(m.endDate, DateParsing::parse("2026-06-30T12:00:00Z")); }},
        {"an unreadable end date is absent", {{"endDate", "soon"}}, [](const Market& m) { EXPECT_FALSE(m.endDate); }},
        {"an https image is kept", {{"image", "https://img.example/a.png"}},
         [](const Market& m) { EXPECT_EQ(m.imageURL, "https://img.example/a.png"); }},
        {"an image that is not a web address is dropped", {{"image", "not an address"}},
         [](const Market& m) { EXPECT_FALSE(m.imageURL); }},
        {"a local file image is dropped", {{"image", "file:///etc/passwd"}}, [](const Market& m) { EXPECT_FALSE(m.imageURL); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto market = mapped(c.extra);
        // The check functions take a reference to the market, so a dropped one must end the test
        // before the dereference.
        ASSERT_TRUE(market.has_value());
        c.check(*market);
    }
}

TEST(GammaMarketRecord, CategoryComesFromTheKeyThenTagsThenTheFirstEvent) {
    struct Case {
        const char* name;
        Json extra;
        std::optional<std::string> category;
    };
    // Sources are tried in order: the category key, the tag labels joined with ", ", then the
    // first event's category. An empty, null or missing label skips just that tag, so "A", "", "B"
    // and {} give "A, B". A label of the wrong type, or a tag that is not an object, discards the
    // whole tag list, even the good "A" before it, and the first event is asked next.
    const Case cases[] = {
        {"the key wins", {{"category", "Crypto"}, {"tags", Json::array({{{"label", "A"}}})}}, "Crypto"},
        {"tag labels joined, empty ones skipped",
         {{"tags", Json::array({{{"label", "A"}}, {{"label", ""}}, {{"label", "B"}}, Json::object()})}},
         "A, B"},
        {"no usable tags fall back to the first event",
         {{"tags", Json::array({{{"label", ""}}})}, {"events", Json::array({{{"category", "Sports"}}})}},
         "Sports"},
        {"tags that are not a list count as none",
         {{"tags", "A"}, {"events", Json::array({{{"category", "Sports"}}})}},
         "Sports"},
        {"a malformed tag empties the tag list",
         {{"tags", Json::array({{{"label", "A"}}, {{"label", 5}}})}},
         std::nullopt},
        {"a tag that is not an object empties the tag list",
         {{"tags", Json::array({{{"label", "A"}}, "B"})}, {"events", Json::array({{{"category", "Sports"}}})}},
         "Sports"},
        {"a tag with a null label is skipped",
         {{"tags", Json::array({{{"label", nullptr}}, {{"id", "7"}, {"label", "B"}}})}},
         "B"},
        {"nothing at all", Json::object(), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto market = mapped(c.extra);
        ASSERT_TRUE(market.has_value());
        EXPECT_EQ(market->category, c.category);
    }
}

TEST(GammaMarketRecord, FeeRateFollowsTheFeeSwitch) {
    struct Case {
        const char* name;
        Json extra;
        std::optional<double> rate;
        bool unstated;  // fees apply at a rate the venue did not state
    };
    const Json schedule = {{"rate", 0.02}};
    // Four results are possible. Fees off gives 0 even with a schedule of 0.02. Fees on with a
    // readable rate gives that rate. Fees on without one gives no rate and sets the unstated flag.
    // No usable switch gives no rate and leaves the flag clear; the text "true" is not a boolean
    // and so counts as no switch.
    const Case cases[] = {
        {"fees off with a schedule is 0", {{"feesEnabled", false}, {"feeSchedule", schedule}}, 0.0, false},
        {"fees on takes the schedule's rate", {{"feesEnabled", true}, {"feeSchedule", schedule}}, 0.02, false},
        {"fees on without a schedule is none", {{"feesEnabled", true}}, std::nullopt, true},
        {"no switch is none whatever the schedule", {{"feeSchedule", schedule}}, std::nullopt, false},
        {"a switch that is not a flag is none", {{"feesEnabled", "true"}, {"feeSchedule", schedule}}, std::nullopt, false},
        {"a rate written as text reads", {{"feesEnabled", true}, {"feeSchedule", {{"rate", "0.015"}}}}, 0.015, false},
        {"a rate that is no number is none", {{"feesEnabled", true}, {"feeSchedule", {{"rate", "high"}}}}, std::nullopt, true},
        {"a schedule of the wrong shape is none", {{"feesEnabled", true}, {"feeSchedule", "0.02"}}, std::nullopt, true},
        {"a schedule without a rate is none", {{"feesEnabled", true}, {"feeSchedule", Json::object()}}, std::nullopt, true},
        {"fees on with a null schedule, as short crypto markets send", {{"feesEnabled", true}, {"feeSchedule", nullptr}},
         std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto market = mapped(c.extra);
        ASSERT_TRUE(market.has_value());
        EXPECT_EQ(market->takerFeeRate, c.rate);
        // An absent rate has two meanings, so the flag is checked as well: it separates "fees
        // apply at an unknown rate" from "nothing is known about fees".
        EXPECT_EQ(market->feesUnstated, c.unstated);
    }
}

TEST(GammaMarketRecord, NegativeRiskGivesExclusiveAndExhaustive) {
    struct Case {
        const char* name;
        Json extra;
        std::optional<bool> exclusive;
        std::optional<bool> exhaustive;
    };
    // Exclusive repeats the negRisk flag. Exhaustive is given only when that flag is true, and is
    // then false if the event is marked as augmented and true otherwise, including when there is
    // no event. With negRisk false the augmented mark is ignored and exhaustive stays absent.
    const Case cases[] = {
        {"augmented event", {{"negRisk", true}, {"events", Json::array({{{"negRiskAugmented", true}}})}}, true, false},
        {"event without the flag", {{"negRisk", true}, {"events", Json::array({Json::object()})}}, true, true},
        {"no events", {{"negRisk", true}}, true, true},
        {"not negative risk", {{"negRisk", false}, {"events", Json::array({{{"negRiskAugmented", true}}})}}, false, std::nullopt},
        {"no flag", Json::object(), std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto market = mapped(c.extra);
        ASSERT_TRUE(market.has_value());
        EXPECT_EQ(market->exclusive, c.exclusive);
        EXPECT_EQ(market->exhaustive, c.exhaustive);
    }
}

TEST(GammaMarketRecord, GameStartAndStatus) {
    struct Case {
        const char* name;
        Json extra;
        std::optional<TimePoint> start;
        std::optional<GameStatus> status;
    };
    // Offsets are taken off to reach UTC: 15:00 at +02 is 13:00Z, an hour after noon and so
    // upcoming, while 15:00 at +0530 is 09:30Z and past. A past start alone does not mean live;
    // that takes the event's flag. The event start is used when gameStartTime is missing or not
    // text, but not when it is text that cannot be read. Without a start there is no status at
    // all, and ended wins over both live and a start still to come.
    const Case cases[] = {
        {"spaced form with an hour offset", {{"gameStartTime", "2026-03-01 15:00:00+02"}},
         DateParsing::parse("2026-03-01T13:00:00Z"), GameStatus::upcoming},
        {"spaced form with hours and minutes", {{"gameStartTime", "2026-03-01 15:00:00+0530"}},
         DateParsing::parse("2026-03-01T09:30:00Z"), std::nullopt},
        {"internet form", {{"gameStartTime", "2026-03-01T13:00:00Z"}}, DateParsing::parse("2026-03-01T13:00:00Z"),
         GameStatus::upcoming},
        {"event start when the game start is missing", {{"eventStartTime", "2026-03-01 11:00:00+00"}},
         DateParsing::parse("2026-03-01T11:00:00Z"), std::nullopt},
        {"event start when the game start is not text", {{"gameStartTime", 5}, {"eventStartTime", "2026-03-01 13:00:00+00"}},
         DateParsing::parse("2026-03-01T13:00:00Z"), GameStatus::upcoming},
        {"an unreadable game start does not fall back",
         {{"gameStartTime", "tonight"}, {"eventStartTime", "2026-03-01 13:00:00+00"}}, std::nullopt, std::nullopt},
        {"no start, no status even for a live event", {{"events", Json::array({{{"live", true}}})}}, std::nullopt, std::nullopt},
        {"started an hour ago without flags has no status", {{"gameStartTime", "2026-03-01 11:00:00+00"}},
         DateParsing::parse("2026-03-01T11:00:00Z"), std::nullopt},
        {"live event", {{"gameStartTime", "2026-03-01 11:00:00+00"}, {"events", Json::array({{{"live", true}}})}},
         DateParsing::parse("2026-03-01T11:00:00Z"), GameStatus::live},
        {"ended wins over live",
         {{"gameStartTime", "2026-03-01 13:00:00+00"}, {"events", Json::array({{{"live", true}, {"ended", true}}})}},
         DateParsing::parse("2026-03-01T13:00:00Z"), GameStatus::ended},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto market = mapped(c.extra);
        ASSERT_TRUE(market.has_value());
        EXPECT_EQ(market->gameStartTime, c.start);
        EXPECT_EQ(market->gameStatus, c.status);
    }
}

TEST(GammaMarketRecord, SpacedTimesReadOnlyInTheirOwnForm) {
    struct Case {
        const char* text;
        std::optional<TimePoint> time;
    };
    // The form needs a space between date and time and an offset at the end, as +HH, +HHMM or
    // +HH:MM; the form with "T" and "Z" is refused here although the game start accepts it. Offset
    // hours stop at 23 and minutes at 59. For +2359, 18:30 on 1 March less 23:59 is 18:31 on 28
    // February, as 2026 has no 29th. A year of 9999 is held at the clock's last instant, while
    // year 0 does not read.
    const Case cases[] = {
        {"2026-03-01 18:30:00+00", DateParsing::parse("2026-03-01T18:30:00Z")},
        {"2026-03-01 18:30:00-05", DateParsing::parse("2026-03-01T23:30:00Z")},
        {"2026-03-01T18:30:00Z", std::nullopt},
        {"2026-03-01 18:30:00", std::nullopt},
        {"2026-03-01 18:30:00+00 extra", std::nullopt},
        {"9999-12-31 23:59:59+00", TimePoint::max()},
        {"", std::nullopt},
        {"2026-03-01 18:30:00+0530", DateParsing::parse("2026-03-01T13:00:00Z")},
        {"2026-03-01 18:30:00+05:30", DateParsing::parse("2026-03-01T13:00:00Z")},
        {"2026-03-01 18:30:00-00", DateParsing::parse("2026-03-01T18:30:00Z")},
        {"2026-03-01 18:30:00+2359", DateParsing::parse("2026-02-28T18:31:00Z")},
        {"2028-02-29 00:00:00+00", DateParsing::parse("2028-02-29T00:00:00Z")},
        {"2026-02-29 00:00:00+00", std::nullopt},
        {"2026-03-01 24:00:00+00", std::nullopt},
        {"2026-03-01 18:30:00+24", std::nullopt},
        {"2026-03-01 18:30:00+1960", std::nullopt},
        {"2026-03-01 18:30:00+05:3", std::nullopt},
        {"0000-01-01 00:00:00+00", std::nullopt},
        {"2026-03-01 8:30:00+00", DateParsing::parse("2026-03-01T08:30:00Z")},  // the formatter's own leniency
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(GammaMarketDTO::parseSpaced(c.text), c.time);
    }
}

TEST(GammaMarketRecord, StringArrayReadsOnlyAListOfStrings) {
    struct Case {
        std::optional<std::string> text;
        std::vector<std::string> items;
    };
    const Case cases[] = {
        {std::nullopt, {}},         {R"(["a","b"])", {"a", "b"}}, {"[]", {}},  {R"({"a":1})", {}},
        {R"(["a",1])", {}},         {"not json", {}},             {"\"a\"", {}}, {R"(["é","\u00e9"])", {"é", "é"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.value_or("(absent)"));
        EXPECT_EQ(GammaMarketDTO::stringArray(c.text), c.items);
    }
}

// A record's keys are found by their whole names wherever they stand: behind keys that look like
// them (the same length with the same first and last letters, another letter case, a letter more
// or less), behind values of every kind (nested lists and objects, numbers past 64 bits signed,
// fractions, null), and of a repeated key only the first counts. The same record written plainly
// is the reference.
TEST(GammaMarketRecord, KeysAreFoundByTheirWholeNamesAmongLookAlikes) {
    // The reference record gives each key a value that can be read, so that picking up a
    // look-alike or a repeated value in its place can change the result.
    const Json plain = {
        {"id", "42"}, {"question", "Will it rain?"}, {"conditionId", "0xabc"}, {"slug", "rain"},
        {"description", "Rules."}, {"tags", Json::array({{{"label", "Weather"}}})}, {"endDate", "2026-06-30T12:00:00Z"},
        {"image", "https://img.example/a.png"}, {"outcomes", R"(["Yes","No"])"}, {"outcomePrices", R"(["0.6","0.4"])"},
        {"clobTokenIds", R"(["1","2"])"}, {"volumeNum", 10.5}, {"volume24hr", "3"}, {"liquidityNum", 7},
        {"bestBid", 0.58}, {"bestAsk", "0.61"}, {"oneDayPriceChange", -0.02}, {"negRisk", true}, {"closed", false},
        {"active", true}, {"events", Json::array({{{"title", "E"}, {"slug", "e"}, {"negRiskAugmented", true}}})},
        {"feesEnabled", true}, {"feeSchedule", {{"rate", "0.02"}}}, {"groupItemTitle", "Rain"},
        {"gameStartTime", "2026-03-01 19:30:00+00"}};
    // Values of different kinds and nesting. A reader that skips an unknown key must step over the
    // whole value, including inner keys and brackets, to find the next key.
    const std::string fillers[] = {R"({"a":[1,{"b":null}],"c":"d"})", R"([1.5,"x",[]])", "18446744073709551615",
                                   "-3", "true", "null", R"("text")", "{}", "2.5e-3"};
    std::string text = "{";
    std::size_t filler = 0;
    for (const auto& [key, value] : plain.items()) {
        // For "slug" these are "slugs", "slu" and "Slug": flipping bit 0x20 of an ASCII letter
        // changes its case.
        std::vector<std::string> alike = {key + "s", key.substr(0, key.size() - 1), std::string(1, char(key[0] ^ 0x20)) + key.substr(1)};
        // Changes the second letter and keeps the length and both end letters, as in "sxug"; if
        // the letter is already x it becomes y. Names of two letters are left out, since their
        // second letter is also their last.
        if (key.size() > 2) alike.push_back(key.substr(0, 1) + char(key[1] == 'x' ? 'y' : 'x') + key.substr(2));
        // The counter runs on across keys and wraps at the end of the list, so the fillers fall on
        // different names as the loop goes on.
        for (const std::string& name : alike) text += "\"" + name + "\":" + fillers[filler++ % std::size(fillers)] + ",";
        text += "\"" + key + "\":" + value.dump() + ",";
        // A second value that would fail the record, or change it, were it read.
        text += "\"" + key + "\":" + fillers[filler++ % std::size(fillers)] + ",";
    }
    // Each entry above ends in a comma, and the last comma is turned into the closing brace.
    text.back() = '}';

    const JsonDocument written(Json::array({plain}));
    // This reply has to be parsed from text, because a Json object holds one value per key and
    // would lose the repeated ones.
    const JsonDocument lookAlikes = json::parse("[" + text + "]");
    const auto expected = listed(written);
    // If the reference itself were dropped, the comparisons below could agree on two empty lists
    // and prove nothing.
    ASSERT_EQ(expected.second.size(), 1u);
    EXPECT_EQ(expected.second.front().category, "Weather");  // the reference reads every key
    EXPECT_EQ(expected.second.front().takerFeeRate, 0.02);
    // Comparing the pairs covers the record count and the complete markets, not just the two
    // fields checked above.
    EXPECT_EQ(listed(lookAlikes), expected);
    EXPECT_EQ(listedThroughRecords(lookAlikes), expected);
}

TEST(GammaMarketRecord, ARecordedReplyMapsItsUsableMarkets) {
    const JsonDocument reply(testing::fixtureJson("polymarket/markets.json"));
    const auto [records, markets] = listed(reply);
    // All three records are counted, although one of them gives no market.
    EXPECT_EQ(records, 3u);
    ASSERT_EQ(markets.size(), 2u);  // the market without prices is dropped
    EXPECT_EQ(listedThroughRecords(reply), std::make_pair(records, markets));

    const Market& bitcoin = markets[0];
    EXPECT_EQ(bitcoin.venueID, "516710");
    EXPECT_EQ(bitcoin.slug, "will-bitcoin-hit-100k-by-march-31");
    // Made from two tag labels joined by the mapping, as in the category test.
    EXPECT_EQ(bitcoin.category, "Crypto, Bitcoin");
    ASSERT_EQ(bitcoin.outcomes.size(), 2u);
    EXPECT_EQ(bitcoin.outcomes[0].price, 0.535);
    // Token ids stay text: this one has far more digits than a 64-bit integer can hold.
    EXPECT_EQ(bitcoin.outcomes[1].tokenID,
              "48331043336612883890938759509493159234755048973500640148014422747788308965732");
    EXPECT_EQ(bitcoin.volumeTotal, 1250344.2391);
    EXPECT_EQ(bitcoin.volume24h, 84210.5);
    // A present 0 says that the venue charges no fee, which differs from an absent rate.
    EXPECT_EQ(bitcoin.takerFeeRate, 0.0);
    EXPECT_EQ(bitcoin.exclusive, false);
    // Follows from the line above: when a market is known not to be exclusive, nothing is said
    // about whether its event is exhaustive.
    EXPECT_FALSE(bitcoin.exhaustive);
    EXPECT_EQ(bitcoin.eventSlug, "what-price-will-bitcoin-hit-in-march");
    EXPECT_EQ(bitcoin.endDate, DateParsing::parse("2026-03-31T12:00:00Z"));
    EXPECT_TRUE(bitcoin.imageURL);

    const Market& game = markets[1];
    EXPECT_EQ(game.venueID, "516711");
    EXPECT_EQ(game.volumeTotal, 88000);
    EXPECT_EQ(game.liquidity, 12000);
    EXPECT_EQ(game.takerFeeRate, 0.02);
    EXPECT_EQ(game.category, "Sports");
    EXPECT_EQ(game.exclusive, true);
    EXPECT_EQ(game.exhaustive, true);
    EXPECT_FALSE(game.groupLabel);
    EXPECT_EQ(game.gameStartTime, DateParsing::parse("2026-03-01T19:30:00Z"));
    // The start at 19:30Z is seven and a half hours after the fixed noon, so the status holds
    // whatever day the test runs.
    EXPECT_EQ(game.gameStatus, GameStatus::upcoming);
}

TEST(GammaEventRecord, OneBadMarketFailsTheEvent) {
    // The second market has just an id, so its required question is missing and the whole event
    // fails with it.
    const Json event = {{"title", "E"}, {"markets", Json::array({marketWith({}), {{"id", "2"}}})}};
    EXPECT_THROW(gammaEventFromJson(JsonDocument(event)), DecodeError);
    const auto good = gammaEventFromJson(JsonDocument(Json{{"title", "E"}, {"slug", "e"}, {"markets", Json::array({marketWith({})})}}));
    ASSERT_TRUE(good.markets);
    EXPECT_EQ(good.markets->size(), 1u);
    // An event without the key has no list at all, which is kept apart from an event with an empty
    // list.
    EXPECT_FALSE(gammaEventFromJson(JsonDocument(Json{{"title", "E"}})).markets);
}

Json tradeWith(const Json& extra) {
    Json trade = {{"proxy_wallet", "0xabc"}, {"side", "BUY"}, {"token_id", "t1"}, {"condition_id", "c1"},
                  {"size", 10},              {"price", 0.5},  {"timestamp", 1700000000}};
    for (const auto& [key, value] : extra.items()) trade[key] = value;
    return trade;
}

TEST(DataTradeRecord, SideAndNamesMapOntoThePublicTrade) {
    struct Case {
        const char* name;
        Json extra;
        std::optional<TradeSide> side;  // none: dropped
        std::optional<std::string> trader;
    };
    // The side is compared without regard to letter case, and anything but buy or sell drops the
    // trade. A price must lie from 0 to 1 with both ends allowed; a size must be above 0 and has
    // no upper limit short of infinity. An empty name counts as no name, so the pseudonym is tried
    // next.
    const Case cases[] = {
        {"buy in lower case", {{"side", "buy"}}, TradeSide::buy, std::nullopt},
        {"sell in lower case", {{"side", "sell"}}, TradeSide::sell, std::nullopt},
        {"mixed case", {{"side", "SeLl"}}, TradeSide::sell, std::nullopt},
        {"another side is dropped", {{"side", "MERGE"}}, std::nullopt, std::nullopt},
        {"an empty side is dropped", {{"side", ""}}, std::nullopt, std::nullopt},
        {"the name wins", {{"name", "whale"}, {"pseudonym", "Calm-Fox"}}, TradeSide::buy, "whale"},
        {"an empty name gives way to the pseudonym", {{"name", ""}, {"pseudonym", "Calm-Fox"}}, TradeSide::buy, "Calm-Fox"},
        {"no name gives way to the pseudonym", {{"pseudonym", "Calm-Fox"}}, TradeSide::buy, "Calm-Fox"},
        {"empty name and pseudonym give none", {{"name", ""}, {"pseudonym", ""}}, TradeSide::buy, std::nullopt},
        {"a price of 0 is a price", {{"price", 0}}, TradeSide::buy, std::nullopt},
        {"a price of 1 is a price", {{"price", 1}}, TradeSide::buy, std::nullopt},
        {"a price above 1 is dropped", {{"price", 1.5}}, std::nullopt, std::nullopt},
        {"a huge price is dropped", {{"price", 1e300}}, std::nullopt, std::nullopt},
        {"a price below 0 is dropped", {{"price", -0.2}}, std::nullopt, std::nullopt},
        {"a size of 0 is dropped", {{"size", 0}}, std::nullopt, std::nullopt},
        {"a size below 0 is dropped", {{"size", -10}}, std::nullopt, std::nullopt},
        {"a huge but finite size is a size", {{"size", 1e300}}, TradeSide::buy, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The dropped cases must still decode: it is toTrade that refuses a bad side, price or
        // size, so one such trade does not fail the page it came in.
        const auto trade = dataTradeFromJson(JsonDocument(tradeWith(c.extra))).toTrade();
        ASSERT_EQ(trade.has_value(), c.side.has_value());
        // A dropped trade has no fields to compare, and the line above has already checked that
        // dropping it was expected.
        if (!trade) continue;
        EXPECT_EQ(trade->side, *c.side);
        EXPECT_EQ(trade->traderName, c.trader);
    }
}

TEST(DataTradeRecord, MissingTextsGetTheirStandIns) {
    const auto trade = dataTradeFromJson(JsonDocument(tradeWith({{"transaction_hash", "0xhash"}}))).toTrade();
    ASSERT_TRUE(trade);
    EXPECT_EQ(trade->venue, Venue::polymarket);
    EXPECT_EQ(trade->wallet, "0xabc");
    EXPECT_EQ(trade->tokenID, "t1");
    EXPECT_EQ(trade->conditionID, "c1");
    EXPECT_EQ(trade->outcome, "?");
    EXPECT_EQ(trade->marketTitle, "Unknown market");
    EXPECT_FALSE(trade->marketSlug);
    EXPECT_EQ(trade->size, 10);
    EXPECT_EQ(trade->price, 0.5);
    EXPECT_EQ(secondsSinceEpoch(trade->timestamp), 1700000000);
    EXPECT_EQ(trade->transactionHash, "0xhash");
}

TEST(DataTradeRecord, StrictNumbersAndRequiredKeysFailNamingTheKey) {
    struct Case {
        const char* name;
        Json trade;
        const char* path;
    };
    // Numbers are strict here, in contrast to market records: a price of "0.5" written as text
    // fails the trade, while a market's bestBid of "0.58" reads. A null in a required key fails
    // just as a wrong type does.
    const Case cases[] = {
        {"price as a string", tradeWith({{"price", "0.5"}}), "price"},
        {"size as a string", tradeWith({{"size", "10"}}), "size"},
        {"timestamp as text", tradeWith({{"timestamp", "2026-01-01T00:00:00Z"}}), "timestamp"},
        {"no wallet", tradeWith({{"proxy_wallet", nullptr}}), "proxy_wallet"},
        {"no token", tradeWith({{"token_id", nullptr}}), "token_id"},
        {"a title that is a number", tradeWith({{"title", 1}}), "title"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failurePath(dataTradeFromJson, c.trade), c.path);
    }
}

TEST(DataPage, TheEnvelopeNeedsItsDataArray) {
    // A further key beside data, here next, does not disturb the reading.
    EXPECT_EQ(dataPageFromJson(JsonDocument(Json{{"data", Json::array({tradeWith({})})}, {"next", 1}}), dataTradeFromJson).size(), 1u);
    struct Case {
        const char* name;
        Json reply;
        const char* path;
    };
    // The path is built from the outside in, so the bad price of the second record is
    // "data[1].price". For a bare list the failure lies at the root and the path is empty.
    const Case cases[] = {
        {"no data", {{"items", Json::array()}}, "data"},
        {"data that is not a list", {{"data", Json::object()}}, "data"},
        {"a bad record", {{"data", Json::array({tradeWith({}), tradeWith({{"price", "x"}})})}}, "data[1].price"},
        {"a bare list", Json::array(), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The lambda is needed because dataPageFromJson takes the record decoder as a second
        // argument, while failurePath passes just the reply.
        EXPECT_EQ(failurePath([](JsonView reply) { return dataPageFromJson(reply, dataTradeFromJson); }, c.reply), c.path);
    }
}

TEST(DataPositionRecord, MissingValuesMapToStandIns) {
    const auto position =
        dataPositionFromJson(JsonDocument(Json{{"proxy_wallet", "0xw"}, {"token_id", "t"}, {"condition_id", "c"}, {"total_pnl", -3.5}}))
            .toPosition();
    const WalletPosition expected{"0xw", "t", "c", "Unknown market", std::nullopt, "?", 0, 0, 0, 0, -3.5, 0};
    EXPECT_EQ(position, expected);
    // A missing average price is allowed, but one written as text fails the record.
    EXPECT_THROW(dataPositionFromJson(JsonDocument(Json{{"proxy_wallet", "0xw"}, {"token_id", "t"}, {"condition_id", "c"}, {"avg_price", "0.4"}})),
                 DecodeError);
}

TEST(LeaderboardRecord, NameFallsBackToTheShortenedWallet) {
    const std::string address = "0x1234567890abcdef1234567890abcdef12345678";
    struct Case {
        const char* name;
        Json row;
        std::string shown;
        double volume;
    };
    // The wallet is used only when user_name is absent; an empty name is kept as it is, unlike the
    // empty name of a trade. A long id is cut to its first six and last four characters, so the
    // address above becomes 0x1234…5678. An id of ten characters is shown whole, since those two
    // parts would already cover all of it.
    const Case cases[] = {
        {"user name", {{"rank", 1}, {"user_id", address}, {"pnl", 5}, {"user_name", "Ace"}, {"volume", 9}}, "Ace", 9},
        {"an empty user name is kept", {{"rank", 1}, {"user_id", address}, {"pnl", 5}, {"user_name", ""}}, "", 0},
        {"a long wallet is cut", {{"rank", 1}, {"user_id", address}, {"pnl", 5}}, "0x1234…5678", 0},
        {"a ten-character id is used whole", {{"rank", 1}, {"user_id", "0x12345678"}, {"pnl", 5}}, "0x12345678", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto entry = leaderboardRowFromJson(JsonDocument(c.row)).toEntry();
        EXPECT_EQ(entry.name, c.shown);
        EXPECT_EQ(entry.volume, c.volume);
    }
    // Rank and profit are required to be JSON numbers, so "1" or "5" as text fails the row.
    EXPECT_THROW(leaderboardRowFromJson(JsonDocument(Json{{"rank", "1"}, {"user_id", address}, {"pnl", 5}})), DecodeError);
    EXPECT_THROW(leaderboardRowFromJson(JsonDocument(Json{{"rank", 1}, {"user_id", address}, {"pnl", "5"}})), DecodeError);
}

}  // namespace
}  // namespace ondrika
