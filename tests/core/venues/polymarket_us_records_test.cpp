#include <gtest/gtest.h>

#include "core/util/dates.h"
#include "core/venues/polymarket_us_records.h"
#include "support/decode_failure.h"
#include "support/fixtures.h"

namespace ondrika {
namespace {

// A market record with the keys every case shares, plus the case's own (null removes a key).
Json usMarketWith(const Json& extra) {
    Json market = {{"slug", "m"},
                   {"question", "Will it rain?"},
                   {"bestBidQuote", {{"value", "0.40"}, {"currency", "USD"}}},
                   {"bestAskQuote", {{"value", "0.44"}, {"currency", "USD"}}},
                   {"marketSides", Json::array({{{"long", true}, {"price", "0.6"}}})}};
    for (const auto& [key, value] : extra.items()) {
        if (value.is_null()) market.erase(key);
        else market[key] = value;
    }
    return market;
}

USMarketDTO marketRecord(const Json& extra) { return usMarketFromJson(JsonDocument(usMarketWith(extra))); }

// Where decoding `json` fails, or none when it reads.
template <class Decode>
std::optional<std::string> usFailurePath(Decode decode, const Json& json) {
    const auto failure = testing::decodeFailure([&] { decode(JsonDocument(json)); });
    if (!failure) return std::nullopt;
    return failure->path();
}

USEventDTO electionEvent() {
    USEventDTO event;
    event.slug = "election";
    event.title = "Election winner";
    event.category = "politics";
    event.league = "nba";
    return event;
}

std::vector<std::string> usRecordSlugs(const std::vector<Market>& markets) {
    std::vector<std::string> result;
    for (const auto& market : markets) result.push_back(market.venueID);
    return result;
}

TEST(USRecords, TheFixtureReadsAsTheGatewaySendsIt) {
    const JsonDocument reply = testing::fixtureDocument("polymarket_us/events.json");
    const auto events = usEventsPageFromJson(reply);
    // The event that is not an object is skipped; so is the market without a slug.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].slug, "nba-lal-bos-2026-01-15");
    EXPECT_EQ(events[0].league, "nba");
    EXPECT_EQ(usRecordSlugs(events[0].toMarkets()), (std::vector<std::string>{"nba-lal-bos-2026-01-15-lal"}));
    EXPECT_EQ(events[1].league, std::nullopt);
    ASSERT_EQ(events[1].markets.size(), 4u);
    EXPECT_EQ(usRecordSlugs(events[1].toMarkets()), (std::vector<std::string>{"fed-march-hold", "fed-march-cut-25"}));

    const Market game = events[0].toMarkets().front();
    EXPECT_EQ(game.venue, Venue::polymarketUS);
    EXPECT_EQ(game.question, "Lakers vs. Celtics — Lakers");
    EXPECT_EQ(game.groupLabel, "Lakers");
    EXPECT_EQ(game.eventTitle, "Lakers vs. Celtics");
    EXPECT_EQ(game.eventSlug, "nba-lal-bos-2026-01-15");
    EXPECT_EQ(game.league, "nba");
    EXPECT_EQ(game.category, "sports");
    EXPECT_NEAR(game.leadPrice(), 0.615, 1e-12);
    EXPECT_EQ(game.bestBid, 0.61);
    EXPECT_EQ(game.bestAsk, 0.62);
    EXPECT_EQ(game.endDate, DateParsing::parse("2026-01-16T03:00:00Z"));
    EXPECT_EQ(game.imageURL, "https://polymarket-upload.s3.amazonaws.com/nba-lal.png");
    EXPECT_EQ(game.takerFeeRate, 0.11);
    EXPECT_EQ(game.volumeTotal, 0);
    EXPECT_EQ(game.liquidity, 0);
}

TEST(USRecords, RepliesFailWhenTheirOneKeyIsMissingOrOfTheWrongKind) {
    struct Case {
        const char* name;
        std::function<void(JsonView)> decode;
        Json json;
        std::optional<std::string> failure;  // the path named, or none when it reads
    };
    const auto page = [](JsonView json) { usEventsPageFromJson(json); };
    const auto event = [](JsonView json) { usEventOneFromJson(json); };
    const auto market = [](JsonView json) { usMarketOneFromJson(json); };
    const auto quote = [](JsonView json) { usBBOPageFromJson(json); };
    const Case cases[] = {
        {"an event list", page, {{"events", Json::array({Json::object(), 3, "x"})}}, std::nullopt},
        {"no event list", page, Json::object(), "events"},
        {"a null event list", page, {{"events", nullptr}}, "events"},
        {"an event list that is an object", page, {{"events", Json::object()}}, "events"},
        {"a reply that is a list", page, Json::array(), ""},
        {"an event", event, {{"event", Json::object()}}, std::nullopt},
        {"no event", event, {{"events", Json::object()}}, "event"},
        {"an event that is text", event, {{"event", "e"}}, "event"},
        {"a market", market, {{"market", {{"slug", "m"}}}}, std::nullopt},
        {"a market without a slug", market, {{"market", {{"question", "q"}}}}, "market.slug"},
        {"a market whose slug is a number", market, {{"market", {{"slug", 7}}}}, "market.slug"},
        {"no market", market, {{"markets", Json::array()}}, "market"},
        {"a quote", quote, {{"marketData", Json::object()}}, std::nullopt},
        {"a quote that is a list", quote, {{"marketData", Json::array()}}, "marketData"},
        {"no quote", quote, Json::object(), "marketData"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(usFailurePath(c.decode, c.json), c.failure);
    }
}

TEST(USRecords, FieldsReadLenientlyAndNumbersAsTextOrNumbers) {
    const auto full = marketRecord({{"title", "Rain"},
                                    {"description", "Rules"},
                                    {"category", "weather"},
                                    {"endDate", "2026-03-01"},
                                    {"image", "https://a.org/i.png"},
                                    {"active", true},
                                    {"closed", false},
                                    {"hidden", false},
                                    {"bestBidQuote", {{"value", 0.4}}},
                                    {"bestAskQuote", {{"value", "0.45"}}}});
    EXPECT_EQ(full.bestBid, 0.4);
    EXPECT_EQ(full.bestAsk, 0.45);
    EXPECT_EQ(full.longPrice, 0.6);
    EXPECT_EQ(full.title, "Rain");
    EXPECT_EQ(full.endDate, "2026-03-01");

    // Every optional field of the wrong type reads as absent, and the market still reads.
    const auto odd = marketRecord({{"question", 1},
                                   {"title", Json::array()},
                                   {"description", false},
                                   {"category", 2},
                                   {"endDate", 3},
                                   {"image", Json::object()},
                                   {"active", "yes"},
                                   {"closed", 0},
                                   {"hidden", "no"},
                                   {"bestBidQuote", 0.4},
                                   {"bestAskQuote", {{"value", "a lot"}}},
                                   {"marketSides", "long"}});
    USMarketDTO bare;
    bare.slug = "m";
    EXPECT_EQ(odd, bare);

    struct Case {
        const char* name;
        Json sides;
        std::optional<double> longPrice;
    };
    const Case cases[] = {
        {"the first long side", Json::array({{{"long", false}, {"price", "0.3"}}, {{"long", true}, {"price", 0.7}}}), 0.7},
        {"the first long side without a price ends the search",
         Json::array({{{"long", true}}, {{"long", true}, {"price", "0.7"}}}), std::nullopt},
        {"a side that is no object is skipped", Json::array({"x", {{"long", true}, {"price", "0.55"}}}), 0.55},
        {"a long flag that is text is not long", Json::array({{{"long", "true"}, {"price", "0.2"}}}), std::nullopt},
        {"no long side", Json::array({{{"price", "0.2"}}}), std::nullopt},
        {"no sides", nullptr, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(marketRecord({{"marketSides", c.sides}}).longPrice, c.longPrice);
    }
}

TEST(USRecords, TheLeagueComesFromThePrimaryTagElseTheFirstTagWithOne) {
    const Json nba = {{"league", {{"slug", "nba"}}}};
    const Json nfl = {{"league", {{"slug", "nfl"}}}};
    struct Case {
        const char* name;
        Json event;
        std::optional<std::string> league;
    };
    const Case cases[] = {
        {"the primary tag", {{"primaryTag", nba}, {"tags", Json::array({nfl})}}, "nba"},
        {"a primary tag whose league has no slug", {{"primaryTag", {{"league", Json::object()}}}, {"tags", Json::array({nfl})}}, "nfl"},
        {"a primary tag without a league", {{"primaryTag", {{"id", 4}}}, {"tags", Json::array({nfl})}}, "nfl"},
        {"a primary tag whose league is text", {{"primaryTag", {{"league", "nba"}}}, {"tags", Json::array({nfl})}}, "nfl"},
        {"a primary tag whose league slug is a number", {{"primaryTag", {{"league", {{"slug", 5}}}}}}, std::nullopt},
        {"tags without leagues are passed over",
         {{"tags", Json::array({Json::object(), {{"league", {{"slug", nullptr}}}}, "x", {{"league", 3}}, nfl, nba})}},
         "nfl"},
        {"tags that are not a list", {{"tags", nba}}, std::nullopt},
        {"no tags", Json::object(), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(usEventFromJson(JsonDocument(c.event)).league, c.league);
    }
    // A tag fails, naming the field, when its league or the league's slug has the wrong type.
    EXPECT_EQ(usFailurePath(usEventFromJson, Json("event")), "");
    EXPECT_EQ(usFailurePath(usEventTagFromJson, Json{{"league", "nba"}}), "league");
    EXPECT_EQ(usFailurePath(usEventTagFromJson, Json{{"league", {{"slug", 1}}}}), "league.slug");
    EXPECT_EQ(usFailurePath(usEventTagFromJson, Json{{"league", nullptr}}), std::nullopt);
}

TEST(USRecords, AMarketIsPricedFromASaneBookElseItsLongSide) {
    struct Case {
        const char* name;
        Json extra;
        std::optional<double> yes;  // none: the market is not listed
    };
    const auto quote = [](double value) { return Json{{"value", value}}; };
    const Case cases[] = {
        {"the mid of the book; the long side is not consulted", Json::object(), 0.42},
        {"an equal bid and ask", {{"bestBidQuote", quote(0.3)}, {"bestAskQuote", quote(0.3)}}, 0.3},
        {"a bid above the ask falls back to the long side", {{"bestBidQuote", quote(0.5)}, {"bestAskQuote", quote(0.45)}}, 0.6},
        {"a bid of zero falls back to the long side", {{"bestBidQuote", quote(0)}}, 0.6},
        {"a missing ask falls back to the long side", {{"bestAskQuote", nullptr}}, 0.6},
        {"a bare-number quote reads as none", {{"bestBidQuote", 0.4}}, 0.6},
        {"a long price of one drops the market",
         {{"bestBidQuote", nullptr}, {"marketSides", Json::array({{{"long", true}, {"price", "1"}}})}}, std::nullopt},
        {"a long price of zero drops the market",
         {{"bestBidQuote", nullptr}, {"marketSides", Json::array({{{"long", true}, {"price", 0}}})}}, std::nullopt},
        {"no price at all drops the market", {{"bestBidQuote", nullptr}, {"marketSides", nullptr}}, std::nullopt},
        {"the mid is used without a range check", {{"bestBidQuote", quote(1.2)}, {"bestAskQuote", quote(1.4)}}, 1.3},
        {"a closed market is not listed", {{"closed", true}}, std::nullopt},
        {"an inactive market is not listed", {{"active", false}}, std::nullopt},
        {"a hidden market is not listed", {{"hidden", true}}, std::nullopt},
        {"a market without the three flags is listed", {{"active", nullptr}, {"closed", nullptr}, {"hidden", nullptr}}, 0.42},
        {"flags of the wrong type count as missing", {{"active", "false"}, {"closed", "true"}, {"hidden", 1}}, 0.42},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto market = marketRecord(c.extra).toMarket(nullptr);
        ASSERT_EQ(market.has_value(), c.yes.has_value());
        if (!market) continue;
        ASSERT_EQ(market->outcomes.size(), 2u);
        EXPECT_EQ(market->outcomes[0].name, "Yes");
        EXPECT_EQ(market->outcomes[1].name, "No");
        EXPECT_NEAR(market->outcomes[0].price, *c.yes, 1e-12);
        EXPECT_NEAR(market->outcomes[1].price, 1 - *c.yes, 1e-12);
        EXPECT_EQ(market->outcomes[0].tokenID, std::nullopt);
    }
    // The record's quotes are kept as read even when they could not price the market.
    const auto crossed = marketRecord({{"bestBidQuote", quote(0.5)}, {"bestAskQuote", quote(0.45)}}).toMarket(nullptr);
    EXPECT_EQ(crossed->bestBid, 0.5);
    EXPECT_EQ(crossed->bestAsk, 0.45);
}

TEST(USRecords, TheQuestionAndLabelComeFromTheEventTitleAndTheMarketTitle) {
    const USEventDTO event = electionEvent();
    struct Case {
        const char* name;
        Json extra;
        bool withEvent;
        std::string question;
        std::optional<std::string> label;
    };
    const Case cases[] = {
        {"a title equal to the event's apart from case", {{"title", "ELECTION WINNER"}}, true, "Election winner", std::nullopt},
        {"a distinct title", {{"title", "  Party A "}}, true, "Election winner — Party A", "  Party A "},
        {"no title", Json::object(), true, "Election winner", std::nullopt},
        {"an empty title", {{"title", ""}}, true, "Election winner", std::nullopt},
        {"a title of spaces", {{"title", "   "}}, true, "Election winner", "   "},
        {"without an event the market's question", {{"title", "Party A"}}, false, "Will it rain? — Party A", "Party A"},
        {"without an event or question the title", {{"question", nullptr}, {"title", "Party A"}}, false, "Party A", std::nullopt},
        {"without anything the slug", {{"question", nullptr}}, false, "m", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto market = marketRecord(c.extra).toMarket(c.withEvent ? &event : nullptr);
        ASSERT_TRUE(market);
        EXPECT_EQ(market->question, c.question);
        EXPECT_EQ(market->groupLabel, c.label);
    }

    // An empty event title still counts as present.
    USEventDTO untitled = electionEvent();
    untitled.title = "";
    EXPECT_EQ(marketRecord({{"title", "Party A"}}).toMarket(&untitled)->question, " — Party A");
}

TEST(USRecords, AMarketTakesItsEventsFieldsOnlyWithItsEvent) {
    const USEventDTO event = electionEvent();
    const auto record = marketRecord({{"endDate", "not a date"}, {"image", "javascript:alert(1)"}});

    const auto inEvent = record.toMarket(&event);
    ASSERT_TRUE(inEvent);
    EXPECT_EQ(inEvent->eventTitle, "Election winner");
    EXPECT_EQ(inEvent->eventSlug, "election");
    EXPECT_EQ(inEvent->league, "nba");
    EXPECT_EQ(inEvent->category, "politics");
    EXPECT_EQ(inEvent->endDate, std::nullopt);
    EXPECT_EQ(inEvent->imageURL, std::nullopt);
    EXPECT_EQ(inEvent->details, "");
    EXPECT_EQ(inEvent->venueID, "m");
    EXPECT_EQ(inEvent->slug, "m");
    EXPECT_EQ(inEvent->conditionID, std::nullopt);
    EXPECT_EQ(inEvent->priceChange24h, std::nullopt);
    EXPECT_EQ(inEvent->exclusive, std::nullopt);
    EXPECT_EQ(inEvent->gameStatus, std::nullopt);

    const auto alone = marketRecord({{"category", "weather"}}).toMarket(nullptr);
    ASSERT_TRUE(alone);
    EXPECT_EQ(alone->eventTitle, std::nullopt);
    EXPECT_EQ(alone->eventSlug, std::nullopt);
    EXPECT_EQ(alone->league, std::nullopt);
    EXPECT_EQ(alone->category, "weather");
    EXPECT_EQ(marketRecord({}).toMarket(nullptr)->category, std::nullopt);
    EXPECT_EQ(marketRecord({{"category", "weather"}}).toMarket(&event)->category, "weather");
}

TEST(USRecords, AnEventListsItsPricedMarketsInItsOwnOrder) {
    const Json event = {{"title", "Fed"},
                        {"markets", Json::array({usMarketWith({{"slug", "a"}}), usMarketWith({{"slug", 5}}), "x",
                                                 usMarketWith({{"slug", "b"}, {"hidden", true}}),
                                                 usMarketWith({{"slug", "c"}, {"bestBidQuote", nullptr}}),
                                                 usMarketWith({{"slug", "d"}})})}};
    EXPECT_EQ(usRecordSlugs(usEventFromJson(JsonDocument(event)).toMarkets()), (std::vector<std::string>{"a", "c", "d"}));
    EXPECT_TRUE(usEventFromJson(JsonDocument(Json{{"markets", "none"}})).markets.empty());
}

TEST(USRecords, AQuoteRepricesAndResizesAMarket) {
    Market market;
    market.venue = Venue::polymarketUS;
    market.outcomes = {{"Yes", 0.42, std::nullopt}, {"No", 0.58, std::nullopt}};
    market.bestBid = 0.40;
    market.bestAsk = 0.44;
    market.volumeTotal = 12;
    market.volume24h = 3;
    market.liquidity = 99;

    struct Case {
        const char* name;
        USBBO quote;
        std::optional<double> bid, ask;
        double yes;
        double volumeTotal;  // dollars: shares traded at the current price, else the new lead price
        double liquidity;
    };
    const Case cases[] = {
        {"the mid of the quote's book", {0.5, 0.6, 0.9, 1000, 10, 20}, 0.5, 0.6, 0.55, 900, 0.5 * 10 + 0.6 * 20},
        {"a crossed book takes the current price", {0.6, 0.5, 0.7, std::nullopt, 10, std::nullopt}, 0.6, 0.5, 0.7, 12, 6},
        {"no bid or ask: the current price and no quotes",
         {std::nullopt, std::nullopt, 0.7, std::nullopt, std::nullopt, std::nullopt}, std::nullopt, std::nullopt, 0.7, 12, 0},
        {"no current price keeps the market's own",
         {std::nullopt, std::nullopt, std::nullopt, 5, std::nullopt, std::nullopt}, std::nullopt, std::nullopt, 0.42, 2.1, 0},
        {"a current price of one leaves the outcomes", {0, 0.2, 1, std::nullopt, 7, 7}, 0, 0.2, 0.42, 12, 1.4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Market quoted = c.quote.applied(market);
        EXPECT_EQ(quoted.bestBid, c.bid);
        EXPECT_EQ(quoted.bestAsk, c.ask);
        ASSERT_EQ(quoted.outcomes.size(), 2u);
        EXPECT_NEAR(quoted.outcomes[0].price, c.yes, 1e-12);
        EXPECT_NEAR(quoted.outcomes[1].price, 1 - c.yes, 1e-12);
        EXPECT_NEAR(quoted.volumeTotal, c.volumeTotal, 1e-9);
        EXPECT_EQ(quoted.volume24h, 3);
        EXPECT_NEAR(quoted.liquidity, c.liquidity, 1e-12);
    }

    // Without outcomes and without a current price there is nothing to price from.
    Market bare = market;
    bare.outcomes.clear();
    EXPECT_TRUE(USBBO{}.applied(bare).outcomes.empty());
    USBBO current;
    current.current = 0.3;
    EXPECT_EQ(current.applied(bare).outcomes.size(), 2u);
}

TEST(USRecords, AQuoteReplyReadsItsEnvelopesAndTextNumbers) {
    const Json reply = {{"marketData",
                         {{"marketSlug", "m"},
                          {"currentPx", {{"value", "0.615"}, {"currency", "USD"}}},
                          {"bestBid", {{"value", 0.61}, {"currency", "USD"}}},
                          {"bestAsk", {{"value", "0.62"}, {"currency", "USD"}}},
                          {"sharesTraded", "15230"},
                          {"bidShares", 100},
                          {"askShares", "bad"},
                          {"openInterest", "5000"}}}};
    EXPECT_EQ(usBBOPageFromJson(JsonDocument(reply)), (USBBO{0.61, 0.62, 0.615, 15230, 100, std::nullopt}));
    const Json bare = {{"marketData", {{"bestBid", 0.61}, {"currentPx", "0.6"}}}};
    EXPECT_EQ(usBBOPageFromJson(JsonDocument(bare)), USBBO{});
}

}  // namespace
}  // namespace ondrika
