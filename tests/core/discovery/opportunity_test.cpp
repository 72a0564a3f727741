/*
 * Pins the value type that carries a finding: the numbers derived from its cost and payout, its
 * identity, and its JSON form. A ladder builder supplies comparable findings that differ only in
 * what their legs cost, so identity and equality can be told apart. The decoding test starts from
 * valid JSON and spoils one key at a time, checking that the error names the place.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "core/discovery/opportunity.h"
#include "market_samples.h"
#include "support/decode_failure.h"

namespace ondrika {
namespace {

using testing::polymarket;

// The texts and markets are fixed, so two results differ only through the costs. The total is
// summed from the legs and stays consistent with them.
Opportunity ladderOver(double yesCost, double noCost) {
    Opportunity opportunity;
    opportunity.kind = Opportunity::Kind::ladder;
    opportunity.title = "Bitcoin: levels priced out of order";
    opportunity.detail = "“100k” costs 40.0¢ ...";
    opportunity.legs = {{polymarket("501", "Bitcoin above 100k?", 0.4, 0.39, 0.4), 0, yesCost},
                        {polymarket("502", "Bitcoin above 120k?", 0.5, 0.5, 0.51), 1, noCost}};
    opportunity.cost = yesCost + noCost;
    opportunity.minPayout = 1;
    opportunity.caution = "Check both resolve on the same source and deadline.";
    return opportunity;
}

TEST(Opportunity, sideNamesComeFromTheOutcomesOrFallBackToYesAndNo) {
    Market single = polymarket("1", "One", 0.5);
    single.outcomes.resize(1);
    Market none = polymarket("2", "None", 0.5);
    none.outcomes.clear();
    Market upDown = polymarket("3", "Up or down", 0.5);
    upDown.outcomes = {{"Up", 0.5, std::nullopt}, {"Down", 0.5, std::nullopt}};
    struct Case {
        const char* name;
        Market market;
        std::int64_t side;
        const char* expected;
    };
    // The side is an index into the outcomes when it fits. Otherwise 0 reads as Yes and the other
    // sides tried, 1 and -1, read as No. A negative side must never be used as an index.
    const Case cases[] = {
        {"side 1 past a single outcome", single, 1, "No"},
        {"side 0 without outcomes", none, 0, "Yes"},
        {"negative side", none, -1, "No"},
        {"named outcome", upDown, 1, "Down"},
        {"named first outcome", upDown, 0, "Up"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The extra parentheses keep the commas inside the braces from being taken for macro
        // argument separators.
        EXPECT_EQ((Opportunity::Leg{c.market, c.side, 0.5}.sideName()), c.expected);
    }
}

TEST(Opportunity, profitAndReturnNeverDivideByZero) {
    Opportunity free = ladderOver(0, 0);
    // A finding that costs nothing has no defined return, so 0 is given in place of a division by
    // zero.
    EXPECT_EQ(free.returnOnCost(), 0);
    const Opportunity cheap = ladderOver(0.46, 0.50);
    EXPECT_NEAR(cheap.profit(), 0.04, 1e-12);
    // The return is measured against the cost, not the payout: a profit of 0.04 on 0.96 is about
    // 4.2%.
    EXPECT_NEAR(cheap.returnOnCost(), 0.04 / 0.96, 1e-12);
}

TEST(Opportunity, idNamesKindMarketsAndSidesOnly) {
    const Opportunity first = ladderOver(0.40, 0.50);
    const Opportunity later = ladderOver(0.42, 0.51);
    EXPECT_EQ(first.id(), "ladder:polymarket:501/0,polymarket:502/1");
    // The id leaves out prices, so the same mistake keeps its id when quotes move from 0.40 to
    // 0.42. Equality does compare them, so the two objects still differ.
    EXPECT_EQ(first.id(), later.id());
    EXPECT_NE(first, later);
    EXPECT_EQ(first, ladderOver(0.40, 0.50));
    // Equal values must hash alike, or unordered containers would fail to find them.
    EXPECT_EQ(std::hash<Opportunity>()(first), std::hash<Opportunity>()(ladderOver(0.40, 0.50)));

    Opportunity reversed = first;
    // The id follows the order of the legs, so whoever builds a finding has to put them in a
    // stable order.
    std::swap(reversed.legs[0], reversed.legs[1]);
    EXPECT_NE(reversed.id(), first.id());

    Opportunity set;
    set.kind = Opportunity::Kind::outcomeSet;
    // Five legs show that the id lists each leg and is not shortened for larger sets.
    for (int i = 0; i < 5; ++i) set.legs.push_back({polymarket(std::to_string(i), "Q", 0.2), 1, 0.8});
    EXPECT_EQ(set.id(), "outcomeSet:polymarket:0/1,polymarket:1/1,polymarket:2/1,polymarket:3/1,polymarket:4/1");
}

TEST(Opportunity, jsonRoundTripKeepsEveryField) {
    Opportunity opportunity = ladderOver(0.401, 0.52);
    opportunity.kind = Opportunity::Kind::crossVenue;
    opportunity.legs[1].market.venue = Venue::kalshi;
    // An optional field is filled on one leg and left empty on the other, so the round trip covers
    // both.
    opportunity.legs[1].market.takerFeeRate = 0.07;
    const Json written = toJson(opportunity);
    EXPECT_EQ(written["kind"], "crossVenue");
    EXPECT_EQ(written["legs"][1]["side"], 1);
    EXPECT_EQ(written["legs"][1]["market"]["venue"], "kalshi");
    const Opportunity read = opportunityFromJson(JsonDocument(written));
    // The comparison is exact, so a cost such as 0.401 + 0.52 must survive the text form without
    // losing a digit.
    EXPECT_EQ(read, opportunity);
    EXPECT_EQ(toJson(read), written);
}

TEST(Opportunity, decodingNamesTheKeyThatIsWrong) {
    const Json good = toJson(ladderOver(0.4, 0.5));
    struct Case {
        const char* name;
        std::function<void(Json&)> spoil;
        const char* path;
    };
    // A path names list positions in brackets and nested keys after dots. When the list itself has
    // the wrong type, the path stops at the list and names no element.
    const Case cases[] = {
        {"unknown kind", [](Json& j) { j["kind"] = "spread"; }, "kind"},
        {"missing caution", [](Json& j) { j.erase("caution"); }, "caution"},
        {"missing minPayout", [](Json& j) { j.erase("minPayout"); }, "minPayout"},
        {"cost as text", [](Json& j) { j["cost"] = "0.9"; }, "cost"},
        {"leg without side", [](Json& j) { j["legs"][1].erase("side"); }, "legs[1].side"},
        {"leg market without venue id", [](Json& j) { j["legs"][0]["market"].erase("venueID"); },
         "legs[0].market.venueID"},
        {"legs not a list", [](Json& j) { j["legs"] = Json::object(); }, "legs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case spoils its own copy, so damage from one does not carry into the next.
        Json spoiled = good;
        c.spoil(spoiled);
        const auto failure = testing::decodeFailure([&] { opportunityFromJson(JsonDocument(spoiled)); });
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->path(), c.path);
    }
}

}  // namespace
}  // namespace ondrika
