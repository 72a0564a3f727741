/*
 * Checks when markets on different venues count as one question, and when Yes on one plus No on
 * the other costs less than the dollar the pair pays. The word and level comparisons are tested on
 * bare strings, then the cross-venue search on small catalogues, then the scan that also takes
 * events and puts the best return first. Many catalogues are priced to qualify, so that wording,
 * dates or validity decide the result. A slower copy of the pairing rule cross-checks the search,
 * so a change to the rule must be made there too.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "core/discovery/opportunities.h"
#include "core/matching/market_matcher.h"
#include "market_samples.h"
#include "support/fixtures.h"

namespace ondrika {
namespace {

using testing::at;
using testing::polymarket;

// The market's own price is the middle of the book, but buying costs come from its edges: Yes at
// the ask, No at one minus the bid. The 0.07 rate charges 0.07 × p × (1 − p) a share, so No at 40¢
// adds 0.07 × 0.4 × 0.6 = 1.68¢.
Market kalshi(std::string id, std::string question, double bid, double ask) {
    Market market = testing::yesNo(Venue::kalshi, std::move(id), std::move(question), (bid + ask) / 2, bid, ask);
    market.takerFeeRate = 0.07;
    return market;
}

// Keeps the order of the finds and any repeats, so comparing the result with a vector checks
// ranking and duplicates as well as membership.
std::vector<std::string> idsOf(const std::vector<Opportunity>& found) {
    std::vector<std::string> ids;
    for (const auto& mistake : found) ids.push_back(mistake.id());
    return ids;
}

TEST(SameSubject, sharesMostSpecificWords) {
    struct Case {
        const char* a;
        const char* b;
        bool expected;
    };
    // Sharing a subject is a loose test: Lakers and Celtics winning the same finals pass it, so
    // the sides have to be told apart elsewhere. Two identical questions still fail when all their
    // words are generic, because nothing specific is left to compare, and an empty question fails
    // for the same reason.
    const Case cases[] = {
        {"Bitcoin above 100k on June 30?", "Will Bitcoin be above $100,000 on June 30?", true},
        {"Lakers win NBA Finals?", "Celtics win NBA Finals?", true},
        {"Lakers win NBA Finals?", "Lakers win the Western Conference?", false},
        // Three shared of five is exactly the bar.
        {"alpha beta gamma delta epsilon", "alpha beta gamma zeta theta", true},
        {"alpha beta gamma delta epsilon", "alpha beta kappa zeta theta", false},
        {"Will the price close above?", "Will the price close above?", false},
        {"", "Bitcoin", false},
    };
    for (const auto& c : cases) {
        // The first operand has to become a std::string, since two C strings cannot be joined with
        // a plus.
        SCOPED_TRACE(std::string(c.a) + " | " + c.b);
        EXPECT_EQ(Opportunities::sameSubject(c.a, c.b), c.expected);
    }
}

TEST(SameLevel, largestThresholdWithinHalfAPercentDatesAndYearsLeftOut) {
    struct Case {
        const char* a;
        const char* b;
        bool expected;
    };
    // A range is judged by its larger end, so 100k to 110k differs from 100k by far more than the
    // bar. 100,500 against 100,000 is the last step that passes and 100,600 the first that fails.
    // Two questions without a threshold agree, as with the Fed pair once its dates are ignored,
    // but a threshold on one side alone does not match.
    const Case cases[] = {
        {"Bitcoin above 100k on June 30", "Bitcoin above 100,000 on June 30", true},
        {"Bitcoin above 100k on June 30", "Bitcoin above 101k on June 30", false},
        {"Bitcoin above 100,000", "Bitcoin above 100,500", true},
        {"Bitcoin above 100,000", "Bitcoin above 100,600", false},
        {"Fed decision on March 19?", "Fed decision on March 18?", true},
        {"Lakers win the 2026 title?", "Lakers win the title?", true},
        {"Bitcoin above 100k?", "Bitcoin up today?", false},
        {"Bitcoin between 100k and 110k on June 30?", "Bitcoin above 100k on June 30?", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " | " + c.b);
        EXPECT_EQ(Opportunities::sameLevel(c.a, c.b), c.expected);
        // The answer must not depend on which question comes first, so a tolerance measured from
        // one side alone could break cases near the bar.
        EXPECT_EQ(Opportunities::sameLevel(c.b, c.a), c.expected);
    }
}

TEST(CrossVenue, yesOnOneVenueAndNoOnTheOtherForLessThanADollar) {
    const Market poly = polymarket("btc", "Bitcoin above 100k on June 30?", 0.54, 0.53, 0.55);
    // No on Kalshi: 40¢ and a fee of 1.68 dollars on 100 contracts.
    const Market k = kalshi("KXBTC-T100000", "Will Bitcoin be above $100,000 on June 30?", 0.60, 0.62);
    // Just one direction pays. Yes on Polymarket at 55¢ and No on Kalshi at 41.68¢ make 96.68¢,
    // while Yes on Kalshi at 62¢ and No on Polymarket at 1 − 0.53 = 47¢ already pass a dollar
    // before the fee.
    const auto found = Opportunities::crossVenue({poly, k});
    ASSERT_EQ(found.size(), 1u);
    const Opportunity& mistake = found.front();
    EXPECT_EQ(mistake.kind, Opportunity::Kind::crossVenue);
    EXPECT_EQ(mistake.id(), "crossVenue:polymarket:btc/0,kalshi:KXBTC-T100000/1");
    EXPECT_EQ(mistake.title, "Same question, two prices: Polymarket vs Kalshi");
    // The text shows costs to a tenth of a cent, 41.68¢ as 41.7¢ and 96.68¢ as 96.7¢, while the
    // fields checked below keep the exact values.
    EXPECT_EQ(mistake.detail,
              "Yes on Polymarket costs 55.0¢ and No on Kalshi costs 41.7¢. If both resolve the same way, the pair "
              "pays $1 for 96.7¢.");
    EXPECT_NEAR(mistake.legs[1].cost, 0.4168, 1e-12);
    EXPECT_NEAR(mistake.cost, 0.9668, 1e-12);
    EXPECT_EQ(mistake.minPayout, 1);
    EXPECT_EQ(mistake.caution,
              "Read both rule sets: venues can resolve on different sources or times, which breaks the guarantee. "
              "You need an account on both. Costs assume 100 shares a leg: Kalshi rounds its fee up to the cent on "
              "every order.");

    // The other way round the venue of the Yes leg comes first in the title.
    const Market cheapKalshiYes = kalshi("KXBTC-T100000", "Will Bitcoin be above $100,000 on June 30?", 0.30, 0.32);
    const Market dearPolyYes = polymarket("btc", "Bitcoin above 100k on June 30?", 0.62, 0.60, 0.64);
    // Yes on Kalshi costs 32¢ plus a fee of 1.5232 dollars on 100 contracts, rounded up to 1.53,
    // which makes 33.53¢. With No on Polymarket at 40¢ the pair costs 73.53¢. The scan would drop
    // a return that large, but the search called directly still reports it.
    const auto reversed = Opportunities::crossVenue({dearPolyYes, cheapKalshiYes});
    ASSERT_EQ(reversed.size(), 1u);
    EXPECT_EQ(reversed.front().title, "Same question, two prices: Kalshi vs Polymarket");
    EXPECT_EQ(reversed.front().id(), "crossVenue:kalshi:KXBTC-T100000/0,polymarket:btc/1");
}

TEST(CrossVenue, pairsMustBeTheSameQuestionEndingTogether) {
    struct Case {
        const char* name;
        const char* kalshiQuestion;
        const char* polyQuestion;
        std::optional<TimePoint> kalshiEnd;
        std::optional<TimePoint> polyEnd;
        bool pairs;
    };
    const TimePoint end = at("2026-06-30T23:59:00Z");
    // Each failing row breaks one condition while the prices stay good. The two date rows put
    // Polymarket later in one and earlier in the other, so the limit of 72 hours has to hold for
    // the size of the gap whatever its sign.
    const Case cases[] = {
        {"same question", "Will Bitcoin be above $100,000 on June 30?", "Bitcoin above 100k on June 30?", end, end,
         true},
        {"a matcher score of about 0.74", "Chelsea vs Arsenal June 30?",
         "Will Chelsea beat Arsenal at Stamford Bridge on June 30?", end, end, false},
        {"another level", "Bitcoin between 100k and 110k on June 30?", "Bitcoin above 100k on June 30?", end, end,
         false},
        {"another month", "Bitcoin above 100k at the end of June or July?", "Bitcoin above 100k at the end of June?",
         end, end, false},
        {"only generic words", "Will the price close above?", "Will the price close above?", end, end, false},
        {"ends 71 hours apart", "Will Bitcoin be above $100,000 on June 30?", "Bitcoin above 100k on June 30?", end,
         end + std::chrono::hours(71), true},
        {"ends 73 hours apart", "Will Bitcoin be above $100,000 on June 30?", "Bitcoin above 100k on June 30?", end,
         end - std::chrono::hours(73), false},
        {"no end date", "Will Bitcoin be above $100,000 on June 30?", "Bitcoin above 100k on June 30?", end,
         std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Priced so that Yes on Kalshi and No on Polymarket cost 41.68¢ + 45¢.
        Market k = kalshi("K", c.kalshiQuestion, 0.38, 0.40);
        // Both ends are overwritten for each row, because the sample helpers supply an end date of
        // their own and the last row needs one to be missing.
        k.endDate = c.kalshiEnd;
        Market poly = polymarket("P", c.polyQuestion, 0.56, 0.55, 0.57);
        poly.endDate = c.polyEnd;
        // At most one find is possible: the opposite direction needs Yes on Polymarket at 57¢ and
        // No on Kalshi at 62¢, well over a dollar.
        EXPECT_EQ(Opportunities::crossVenue({poly, k}).size(), c.pairs ? 1u : 0u);
    }
}

TEST(CrossVenue, oppositeQuestionsAreNeverTheSameQuestion) {
    // Yes on one and No on the other of opposite questions pays $2 or nothing, never a sure dollar.
    const Market below = kalshi("KB", "Will Bitcoin be below $100k on June 30?", 0.54, 0.55);
    const Market above = polymarket("PA", "Will Bitcoin be above $100k on June 30?", 0.445, 0.44, 0.45);
    // Yes on the Polymarket market at 45¢ and No on the Kalshi one at 46¢ plus a 1.74¢ fee add up
    // to 92.74¢, so the prices alone would let this pair through. The opposed directions of the
    // questions are what must stop it, in the direct search and in the scan alike.
    EXPECT_TRUE(Opportunities::crossVenue({above, below}).empty());
    EXPECT_TRUE(Opportunities::scan({}, {above, below}).empty());

    struct Case {
        const char* name;
        const char* kalshiQuestion;
        const char* polyQuestion;
        bool pairs;
    };
    // The rows that must pair guard against a check that refuses too much: the same direction
    // worded differently, and a match-up with "vs." that lists the sides in the order of the
    // "beat" question. Shared words cannot settle the swapped rows, since both questions contain
    // the same ones, so the order of the sides has to be read.
    const Case cases[] = {
        {"above against below", "Will Bitcoin be below $100k on June 30?", "Will Bitcoin be above $100k on June 30?",
         false},
        {"over against under", "Will Tesla close over $300 on June 30?", "Will Tesla close under $300 on June 30?",
         false},
        {"the sides in the other order", "Will the Celtics beat the Lakers on June 30?",
         "Will the Lakers beat the Celtics on June 30?", false},
        {"the sides in the other order before words both share",
         "Will the Celtics beat the Lakers in the NBA Finals on June 30?",
         "Will the Lakers beat the Celtics in the NBA Finals on June 30?", false},
        {"the match-up written the other way round", "Lakers vs. Celtics on June 30?",
         "Will the Celtics beat the Lakers on June 30?", false},
        {"another opponent", "Will the Celtics beat the Lakers on June 30?",
         "Will the Celtics beat the Knicks on June 30?", false},
        {"the other side alone", "Will the Lakers win on June 30?", "Will the Celtics beat the Lakers on June 30?",
         false},
        {"above worded alike", "Will Bitcoin be above $100,000 on June 30?", "Bitcoin above 100k on June 30?", true},
        {"below worded alike", "Will Bitcoin be below $100,000 on June 30?", "Bitcoin below 100k on June 30?", true},
        {"the same sides in the same order", "Will the Celtics beat the Lakers on June 30?",
         "Will the Celtics beat the Lakers on June 30?", true},
        {"the same sides written as a match-up", "Celtics vs. Lakers on June 30?",
         "Will the Celtics beat the Lakers on June 30?", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Priced so that Yes on Kalshi and No on Polymarket cost 41.68¢ + 45¢.
        const Market k = kalshi("K", c.kalshiQuestion, 0.38, 0.40);
        // End dates stay as the sample helpers set them, which leaves the wording as the one thing
        // that varies between rows.
        const Market poly = polymarket("P", c.polyQuestion, 0.56, 0.55, 0.57);
        EXPECT_EQ(Opportunities::crossVenue({poly, k}).size(), c.pairs ? 1u : 0u);
    }
}

TEST(CrossVenue, theScoreBarIsThreeQuarters) {
    const auto score = [](const char* query, const char* question) {
        // Ranks against a catalogue of one market, as the reference rule further down does. Taking
        // the front relies on the matcher returning a match, so this helper suits only questions
        // that share enough to be matched at all.
        return MarketMatcher::rank(query, std::vector<Market>{polymarket("P", question, 0.5)}, 1, true).front().score;
    };
    // The near miss above fails on its score alone: its words, level, months and dates agree.
    const char* query = "Chelsea vs Arsenal June 30?";
    const char* question = "Will Chelsea beat Arsenal at Stamford Bridge on June 30?";
    // The Kalshi question is the query here, the same way round as in the search. The tolerance
    // keeps the score under 0.745, so it stays below the bar of 0.75 even at its upper edge.
    EXPECT_NEAR(score(query, question), 0.74, 0.005);
    EXPECT_TRUE(Opportunities::sameSubject(query, question));
    EXPECT_TRUE(Opportunities::sameLevel(query, question));
}

TEST(CrossVenue, venuePairsRunInOrderAndUnusableMarketsAreSkipped) {
    const char* question = "Will Bitcoin be above $100,000 on June 30?";
    const Market poly = polymarket("P", question, 0.56, 0.55, 0.57);
    const Market k = kalshi("K", question, 0.38, 0.40);
    // Priced like the Polymarket market: cheap against Kalshi only.
    Market us = testing::yesNo(Venue::polymarketUS, "U", question, 0.56, 0.55, 0.57);
    // At 38¢ and 40¢ this market would look cheap beside No on Polymarket at 45¢. It must be left
    // out because its price of 1.5 lies outside 0 to 1, and the next one because it has no
    // outcomes to buy.
    Market broken = testing::yesNo(Venue::polymarketUS, "B", question, 0.39, 0.38, 0.40);
    broken.outcomes[0].price = 1.5;
    Market bare = testing::yesNo(Venue::polymarketUS, "E", question, 0.39, 0.38, 0.40);
    bare.outcomes.clear();
    // The catalogue order differs from the expected order on purpose: finds follow the sequence of
    // venue pairs, Kalshi with Polymarket before Polymarket US with Kalshi. The two Polymarket
    // venues give nothing together, as Yes at 57¢ and No at 45¢ make 102¢.
    const auto found = Opportunities::crossVenue({broken, bare, poly, us, k});
    EXPECT_EQ(idsOf(found), (std::vector<std::string>{"crossVenue:kalshi:K/0,polymarket:P/1",
                                                      "crossVenue:kalshi:K/0,polymarketus:U/1"}));
    // Naming two venues limits the search to that pair. The order of the arguments does not choose
    // the legs: Kalshi still holds Yes because Yes is cheap there.
    EXPECT_EQ(idsOf(Opportunities::crossVenue({broken, bare, poly, us, k}, Venue::polymarketUS, Venue::kalshi)),
              (std::vector<std::string>{"crossVenue:kalshi:K/0,polymarketus:U/1"}));
    EXPECT_TRUE(Opportunities::crossVenue({poly, us}, Venue::kalshi, Venue::polymarket).empty());
}

// The cross-venue rule written plainly: every market ranked against each target alone, the best
// score kept (the first on ties), then the tests and prices of the rule.
std::set<std::string> referencePairs(const std::vector<Market>& catalogue) {
    // A set drops repeats and order, so the caller has to check for duplicates separately.
    std::set<std::string> ids;
    const auto usable = [](const Market& m) { return m.outcomes.size() == 2 && Opportunities::isQuotable(m); };
    // The first venue of each pair asks and the second is searched. The roles matter, because each
    // asking market settles for its single best target, and swapping them could select other
    // pairs.
    for (const auto& [from, to] : {std::pair{Venue::kalshi, Venue::polymarket},
                                   std::pair{Venue::polymarketUS, Venue::polymarket},
                                   std::pair{Venue::polymarketUS, Venue::kalshi}}) {
        for (const auto& asking : catalogue) {
            if (asking.venue != from || !usable(asking)) continue;
            std::optional<MarketMatcher::Match> best;
            for (const auto& target : catalogue) {
                if (target.venue != to || !usable(target)) continue;
                const auto match = MarketMatcher::rank(asking.question, std::vector<Market>{target}, 1, true);
                // The strict comparison keeps the earlier target on equal scores. Changing it to
                // accept equals would pick the last one and could disagree with the search.
                if (!match.empty() && (!best || match.front().score > best->score)) best = match.front();
            }
            // A best target that fails the later tests is not replaced by the runner-up. The small
            // allowance lets a score of 0.75 pass despite rounding.
            if (!best || best->score < 0.75 - 1e-9) continue;
            const auto& a = asking.question;
            const auto& b = best->market.question;
            const auto da = Opportunities::direction(asking);
            const auto db = Opportunities::direction(best->market);
            // Directions clash just when both are known and differ; an unknown one blocks nothing.
            // The end dates are tested for presence before they are read, so the order of these
            // conditions matters. 259200 seconds are 72 hours, and a gap of exactly that much is
            // refused.
            if (!Opportunities::sameSubject(a, b) || !Opportunities::sameLevel(a, b) || (da && db && *da != *db) ||
                !Opportunities::sameSides(a, b) ||
                MarketMatcher::months(a) != MarketMatcher::months(b) || !asking.endDate || !best->market.endDate ||
                std::abs(secondsBetween(*asking.endDate, *best->market.endDate)) >= 259200) {
                continue;
            }
            for (const auto& [yes, no] : {std::pair{best->market, asking}, std::pair{asking, best->market}}) {
                const auto y = Opportunities::buyCost(yes, 0);
                const auto n = Opportunities::buyCost(no, 1);
                // Here the allowance works the other way: a pair at 99.5¢ must not slip in through
                // rounding. Each leg can lack a cost, so both are checked before they are added.
                if (y && n && *y + *n < 0.995 - 1e-9) ids.insert("crossVenue:" + yes.id() + "/0," + no.id() + "/1");
            }
        }
    }
    return ids;
}

TEST(CrossVenue, findsWhatRankingEachPairAloneFinds) {
    // Questions that share words in many ways, on three venues, with prices on both sides of a dollar.
    const char* questions[] = {
        "Will Bitcoin be above $100,000 on June 30?", "Bitcoin above 100k on June 30?",
        "Bitcoin above $110,000 on June 30?",         "Will Ethereum be above $5,000 on June 30?",
        "Ethereum above 5k on June 30?",              "Will the Lakers win the 2026 NBA Finals?",
        "Lakers win NBA Finals 2026?",                "Will the Celtics win the 2026 NBA Finals?",
        "Fed cuts rates in June 2026?",               "Will the Fed cut rates in June?",
        "Will Bitcoin be below $100,000 on June 30?", "Celtics vs. Lakers on June 30?",
        "Will the Lakers beat the Celtics on June 30?",
    };
    std::vector<Market> catalogue;
    int n = 0;
    for (const char* question : questions) {
        for (const Venue venue : {Venue::polymarket, Venue::kalshi, Venue::polymarketUS}) {
            // Multiplying by 7 modulo 10 runs through all ten digits, so bids jump between 0.30
            // and 0.66 instead of rising evenly. The first question gets 0.30, 0.58 and 0.46 on
            // its three venues, which makes Yes at 32¢ on Polymarket cheap against No at 42¢ plus
            // fee on Kalshi.
            const double bid = 0.30 + 0.04 * ((n * 7) % 10);
            Market market = testing::yesNo(venue, "m" + std::to_string(n++), question, bid + 0.01, bid, bid + 0.02);
            if (venue == Venue::kalshi) market.takerFeeRate = 0.07;
            catalogue.push_back(market);
        }
    }
    const auto found = Opportunities::crossVenue(catalogue);
    const auto ids = idsOf(found);
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()), referencePairs(catalogue));
    // Comparing sets hides repeats, so the sizes are compared as well to show that no pair is
    // reported twice.
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size());
    // Two empty results would also agree, so at least one find is required for the comparison to
    // mean anything.
    EXPECT_FALSE(found.empty());
}

std::vector<Opportunities::Event> eventsOf(JsonView fixture) {
    std::vector<Opportunities::Event> events;
    for (const JsonView event : json::require(fixture, "events").elements()) {
        // The dropped count travels with the markets because an outcome set is a sure dollar only
        // when none of its candidates is absent. A negative count in the fixture would turn into a
        // huge one in the cast.
        events.push_back({json::requireList(event, "markets", marketFromJson),
                          static_cast<std::size_t>(json::requireInteger(event, "dropped"))});
    }
    return events;
}

TEST(Scan, theFixtureCatalogueHoldsExactlyThreeMistakes) {
    const JsonDocument fixture = testing::fixtureDocument("discovery/scan.json");
    const auto events = eventsOf(fixture);
    const auto catalogue = json::requireList(fixture, "catalogue", marketFromJson);
    const auto found = Opportunities::scan(events, catalogue);
    // Best return first: the ladder (90¢ for $1), the outcome set (92¢), the cross-venue pair (96.68¢).
    // Left out: the Ethereum rungs at 99.5¢, the gold rungs at 79¢ (too good to be true), the
    // council election whose lookup dropped a candidate, the Chelsea pair the matcher scores 0.74,
    // and the Polymarket US markets without outcomes or with prices outside 0 to 1.
    EXPECT_EQ(idsOf(found), (std::vector<std::string>{
                                "ladder:polymarket:sol-300/0,polymarket:sol-400/1",
                                "outcomeSet:polymarket:mayor-alice/0,polymarket:mayor-bram/0,polymarket:mayor-chen/0",
                                "crossVenue:polymarket:btc-100k/0,kalshi:KXBTCD-26JUN30-T100000/1"}));
    // Stops the test before the indexed access below if the scan found fewer.
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[1].title, "Springfield mayoral election: outcomes add up to 92¢");

    for (const auto& mistake : found) {
        SCOPED_TRACE(mistake.id());
        // The round trip is compared twice: as objects, to catch a field lost on reading, and as
        // JSON, to catch one that is written differently the second time.
        const Json written = toJson(mistake);
        const Opportunity read = opportunityFromJson(JsonDocument(written));
        EXPECT_EQ(read, mistake);
        EXPECT_EQ(toJson(read), written);
    }

    // Without the dropped count the council's Yes side (85¢) would pass as a sure dollar.
    auto trusting = events;
    // Nothing but the count changes, so the appearance of the council set shows that the count
    // alone kept it out. At 85¢ its return is 17.6 %, low enough to pass the limit on returns.
    for (auto& event : trusting) event.dropped = 0;
    const auto unguarded = idsOf(Opportunities::scan(trusting, catalogue));
    EXPECT_NE(std::find(unguarded.begin(), unguarded.end(),
                        "outcomeSet:polymarket:council-dana/0,polymarket:council-emil/0,polymarket:council-farah/0"),
              unguarded.end());
}

TEST(Scan, keepsPlausibleMistakesOncePerIdBestReturnFirst) {
    // Through the scan's own rules: ladder pairs at given totals (Yes at the ask, No at 1 − 0.50).
    const auto event = [](std::string name, double yesAsk) {
        // Reaching 120 implies reaching 100, so Yes on the lower rung and No on the higher one pay
        // at least a dollar between them. The higher rung's No costs 50¢ in every event, so the
        // total is the given ask plus 50¢.
        return Opportunities::Event{
            {polymarket(name + "-1", "Will " + name + " reach 100 by June 30?", yesAsk, yesAsk - 0.01, yesAsk),
             polymarket(name + "-2", "Will " + name + " reach 120 by June 30?", 0.5, 0.50, 0.51)},
            0};
    };
    const std::vector<Opportunities::Event> events = {
        event("a", 0.46),   // 96¢: return 4.2 %
        event("b", 0.30),   // 80¢: return exactly 25 %, kept
        event("c", 0.29),   // 79¢: return 26.6 %, dropped
        event("d", 0.492),  // 99.2¢: profit 0.8¢, kept
        event("e", 0.496),  // 99.6¢: no mistake at all
        event("a", 0.40),   // the same legs as the first at other prices: only the first stays
        {{polymarket("lone", "Will it reach 100?", 0.5, 0.1, 0.1)}, 0},  // one market: nothing
    };
    // With an empty catalogue no cross-venue pairs can mix in, and the ladders alone are ranked.
    const auto found = Opportunities::scan(events, {});
    EXPECT_EQ(idsOf(found), (std::vector<std::string>{"ladder:polymarket:b-1/0,polymarket:b-2/1",
                                                      "ladder:polymarket:a-1/0,polymarket:a-2/1",
                                                      "ladder:polymarket:d-1/0,polymarket:d-2/1"}));
    // The repeated event would cost 90¢ and return more, yet the first one stays. The ids are
    // equal, so the cost is what tells which of the two was kept.
    EXPECT_NEAR(found[1].cost, 0.96, 1e-12);
}

}  // namespace
}  // namespace ondrika
