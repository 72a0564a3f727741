#include <gtest/gtest.h>

#include "core/facts/market_facts.h"
#include "support/facts_samples.h"
#include "support/time_at.h"

namespace ondrika {
namespace {

using testing::at;

MarketFacts everyField() { return testing::fullFacts(); }

TEST(MarketFactsJson, AnEmptyRecordIsAnEmptyObjectAndBack) {
    EXPECT_EQ(toJson(MarketFacts{}), Json::object());
    EXPECT_EQ(marketFactsFromJson(JsonDocument(Json::object())), MarketFacts{});
}

TEST(MarketFactsJson, SpotWithoutOptionalsWritesFiveKeysAndReadsBack) {
    SpotPrice spot{.asset = "ETH", .name = "Ethereum", .price = 3100.5, .source = "Coinbase",
                   .at = at("2026-03-01T00:00:00Z"), .strike = std::nullopt, .volatility = std::nullopt,
                   .volatilityDays = std::nullopt, .roughYes = std::nullopt, .roughKind = std::nullopt,
                   .wanted = std::nullopt};
    EXPECT_EQ(toJson(spot).size(), 5u);
    EXPECT_EQ(spotPriceFromJson(JsonDocument(toJson(spot))), spot);
}

TEST(MarketFactsJson, EveryFieldReadsBackAndNullsReadAsAbsent) {
    EXPECT_EQ(marketFactsFromJson(json::parse(toJson(everyField()).dump())), everyField());
    const Json withNulls = {{"game", nullptr}, {"spot", nullptr}, {"move24h", nullptr}, {"dayStart", nullptr}};
    EXPECT_EQ(marketFactsFromJson(JsonDocument(withNulls)), MarketFacts{});
}

TEST(MarketFactsJson, DatesAreWrittenToTheWholeSecond) {
    MarketFacts facts;
    facts.openedAt = at("2026-03-01T10:00:00Z") + std::chrono::milliseconds(700);
    EXPECT_EQ(toJson(facts)["openedAt"], "2026-03-01T10:00:00Z");
    EXPECT_NE(marketFactsFromJson(JsonDocument(toJson(facts))), facts);
}

TEST(MarketFactsJson, RecordsThatDifferOnlyInVolatilityDaysAreUnequal) {
    MarketFacts other = everyField();
    other.spot->volatilityDays = 29;
    EXPECT_NE(other, everyField());
}

TEST(MarketFacts, SharpMove) {
    struct Case {
        const char* name;
        MarketFacts facts;
        bool sharp;
    };
    const auto facts = [](std::optional<double> move, std::optional<double> high, std::optional<double> low,
                          std::optional<double> from, std::optional<double> to) {
        MarketFacts f;
        f.move24h = move;
        f.high24h = high;
        f.low24h = low;
        f.burstFrom = from;
        f.burstTo = to;
        return f;
    };
    const Case cases[] = {
        {"nothing known", MarketFacts{}, false},
        {"a fall of exactly 0.1", facts(-0.1, {}, {}, {}, {}), true},
        {"a move just under 0.1", facts(0.0999, {}, {}, {}, {}), false},
        {"a range of 0.6 to 0.5 (0.0999... in binary)", facts({}, 0.6, 0.5, {}, {}), true},
        {"a range of 0.09", facts({}, 0.59, 0.5, {}, {}), false},
        {"a burst from 0.40 to 0.32", facts({}, {}, {}, 0.40, 0.32), true},
        {"a burst of 0.07", facts({}, {}, {}, 0.40, 0.47), false},
        {"half a burst", facts({}, {}, {}, 0.40, {}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.facts.sharpMove(), c.sharp);
    }
}

TEST(MarketFacts, ScoreText) {
    struct Case {
        const char* score;
        const char* text;
    };
    const Case cases[] = {
        {"2-1|Bo5", "2-1, best of 5"},
        {"2-1|Q3|BO3", "Q3, best of 3"},
        {"Bo5|2-1", "Bo5|2-1"},
        {"2-1|Bonus|Bo3", "2-1|Bonus|Bo3"},
        {"2-1", "2-1"},
        {"2-1||Bo7", "2-1, best of 7"},
        {"2-1|Bo 5", "2-1|Bo 5"},
        {"2-1|bo+05", "2-1, best of 5"},
        {"2-1|Bo", "2-1|Bo"},
        {"2-1|Bo+-5", "2-1|Bo+-5"},
        {"2-1|Bo99999999999999999999", "2-1|Bo99999999999999999999"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.score);
        MarketFacts facts;
        facts.score = c.score;
        EXPECT_EQ(facts.scoreText(), c.text);
    }
    EXPECT_EQ(MarketFacts{}.scoreText(), std::nullopt);
}

TEST(MarketFacts, BurstAndSpotDistance) {
    MarketFacts facts;
    facts.burstFrom = 0.55;
    EXPECT_FALSE(facts.burst());
    facts.burstTo = 0.47;
    EXPECT_NEAR(*facts.burst(), -0.08, 1e-12);

    SpotPrice spot = *everyField().spot;
    spot.price = 200;
    spot.strike = 220;
    EXPECT_NEAR(*spot.distance(), 0.1, 1e-12);
    spot.strike = 180;
    EXPECT_NEAR(*spot.distance(), -0.1, 1e-12);
    spot.strike.reset();
    EXPECT_FALSE(spot.distance());
}

}  // namespace
}  // namespace ondrika
