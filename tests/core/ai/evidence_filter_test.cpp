#include "core/ai/evidence_filter.h"

#include <gtest/gtest.h>

#include "support/time_at.h"

namespace ondrika {
namespace {

using EvidenceFilter::Reason;

Market yesNo(const std::string& question) {
    Market market;
    market.question = question;
    market.outcomes = {{"Yes", 0.5, std::nullopt}, {"No", 0.5, std::nullopt}};
    return market;
}

Market game() {
    Market market;
    market.question = "Riverside vs. Harbor City";
    market.outcomes = {{"Riverside", 0.55, std::nullopt}, {"Harbor City", 0.45, std::nullopt}};
    return market;
}

SpotPrice spot(double price, std::optional<double> strike = std::nullopt) {
    SpotPrice spot;
    spot.asset = "BTC";
    spot.name = "Bitcoin";
    spot.price = price;
    spot.strike = strike;
    return spot;
}

TEST(EvidenceFilter, StripOutletKeepsTheBareHeadlineLine) {
    EXPECT_EQ(EvidenceFilter::stripOutlet("Stocks rise - then fall - Daily Wire"), "Stocks rise - then fall");
    EXPECT_EQ(EvidenceFilter::stripOutlet("Fed holds rates - Wire\nThe excerpt - with a dash"), "Fed holds rates");
    EXPECT_EQ(EvidenceFilter::stripOutlet("No outlet here"), "No outlet here");
    EXPECT_EQ(EvidenceFilter::stripOutlet("Hyphen-joined - words"), "Hyphen-joined");
    EXPECT_EQ(EvidenceFilter::stripOutlet(""), "");
}

TEST(EvidenceFilter, NotEvidenceTable) {
    struct Case {
        const char* name;
        std::string headline;
        std::string quote;
        Market market;
        std::optional<SpotPrice> spot;
        std::optional<Reason> reason;
    };
    const Market plain = yesNo("Will the senate pass the budget bill?");
    const Case cases[] = {
        {"bettors give a chance", "Race tightens - Wire", "Bettors give Moreno a 70% chance of winning", plain,
         std::nullopt, Reason::marketOdds},
        {"a market's name in the headline line", "Polymarket traders pile into Moreno - Wire", "Moreno leads the field",
         plain, std::nullopt, Reason::marketOdds},
        {"a market name only in the outlet tail is not read", "Moreno leads - Kalshi Blog", "Moreno leads the field",
         plain, std::nullopt, std::nullopt},
        {"the odds", "Budget talks", "The odds of a deal rose sharply this week", plain, std::nullopt,
         Reason::marketOdds},
        {"odds only in idioms", "Budget talks", "Leaders at odds, against all the odds and odds and ends remain",
         plain, std::nullopt, std::nullopt},
        {"odds beside an idiom", "Budget talks", "Against the odds, the odds now favour a deal", plain, std::nullopt,
         Reason::marketOdds},
        {"a wager", "Budget talks", "A $50k bet landed on a deal", plain, std::nullopt, Reason::marketOdds},
        {"markets pricing", "Budget talks", "Markets now price a deal by Friday", plain, std::nullopt,
         Reason::marketOdds},
        {"whales placed", "Budget talks", "Whales just placed large orders", plain, std::nullopt, Reason::marketOdds},
        {"folded case and diacritics", "BOOKMAKERS’ VIEW", "Bókmakers agree", plain, std::nullopt,
         Reason::marketOdds},
        {"favourites in a game", "Preview", "Riverside are 6.5-point favourites at home", game(), std::nullopt,
         Reason::bettingLine},
        {"favourites outside a game are evidence", "Senate", "Centrists are favourites to win the vote", plain,
         std::nullopt, std::nullopt},
        {"a spread starting the text", "-3 for Riverside tonight", "Riverside lost their last match", game(),
         std::nullopt, Reason::bettingLine},
        {"a plus line after a space", "Harbor City", "Harbor City +7 against the leaders", game(), std::nullopt,
         Reason::bettingLine},
        {"a hyphenated score is no line", "Riverside win", "Riverside won 3-1 at home", game(), std::nullopt,
         std::nullopt},
        {"without a spot price no price level counts", "Bitcoin", "Bitcoin traded at $45k in May", plain,
         std::nullopt, std::nullopt},
        {"a level 3.3% from spot", "Bitcoin", "Bitcoin held $58,000 support", plain, spot(60000), std::nullopt},
        {"only a far level", "Bitcoin", "Bitcoin could revisit $45k soon", plain, spot(60000),
         Reason::oldPriceLevel},
        {"a far level and a near one", "Bitcoin", "From $45k to $61,000 in a week", plain, spot(60000), std::nullopt},
        {"sums of money are not levels", "Bitcoin", "ETFs took in $2 billion and $3T of assets", plain, spot(60000),
         std::nullopt},
        {"a small amount is no level", "Bitcoin", "Fees of $2,500 per block", plain, spot(60000), std::nullopt},
        {"a far level near the strike", "Bitcoin", "Traders eye $70,500 next", plain, spot(60000, 70000),
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EvidenceFilter::notEvidence(c.headline, c.quote, c.market, c.spot), c.reason);
    }
}

TEST(EvidenceFilter, GamesAreTwoNamedSidesOrLeagueTalk) {
    struct Case {
        const char* name;
        Market market;
        bool game;
    };
    Market withCategory = yesNo("Will the Comets win on Friday?");
    withCategory.category = "NBA";
    Market withTitle = yesNo("Total points above 210.5?");
    withTitle.eventTitle = "Premier League: Riverside v Harbor";
    Market three = game();
    three.question = "Who wins the Riverside and Harbor City final?";
    three.outcomes.push_back({"Draw", 0.1, std::nullopt});
    Market overUnder = yesNo("Total goals");
    overUnder.outcomes = {{"Over", 0.5, std::nullopt}, {"Under", 0.5, std::nullopt}};
    Market accentedYes = yesNo("Will it rain?");
    accentedYes.outcomes = {{"Yés", 0.5, std::nullopt}, {"Nó", 0.5, std::nullopt}};
    const Case cases[] = {
        {"two teams", game(), true},
        {"a yes/no question with vs.", yesNo("Comets vs. Rockets: who covers?"), true},
        {"a league in the category", withCategory, true},
        {"a league in the event title", withTitle, true},
        {"a plain yes/no question", yesNo("Will the budget pass?"), false},
        {"over and under are not sides", overUnder, false},
        {"three outcomes are not two sides", three, false},
        {"only plain lower-casing makes a generic outcome", accentedYes, true},
        {"a league word inside another word", yesNo("Will the UNBAnk merger close?"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EvidenceFilter::isGame(c.market), c.game);
    }
}

TEST(EvidenceFilter, PriceLevelsLieWithinAFactorOfTwentyExclusive) {
    struct Case {
        const char* text;
        double near;
        std::vector<double> levels;
    };
    const Case cases[] = {
        {"$6 and $5 and $2,000 and $1,999.50", 100, {6, 1999.5}},
        {"$45k, $ 61,000 and $45K again", 60000, {45000, 61000, 45000}},
        {"$1.2 million, $3bn, $4 m and $5t", 60000, {}},
        {"no dollars here: 60000", 60000, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(EvidenceFilter::priceLevels(c.text, c.near), c.levels);
    }
    EXPECT_FALSE(EvidenceFilter::isOldPriceLevel("Support at $105", spot(100)));  // exactly 5% away is near
    EXPECT_TRUE(EvidenceFilter::isOldPriceLevel("Support at $106", spot(100)));
    EXPECT_FALSE(EvidenceFilter::isOldPriceLevel("No level at all", spot(100)));
}

TEST(EvidenceFilter, WordsAreCleanedAndSentenceStartsCounted) {
    EXPECT_EQ(EvidenceFilter::words("Ford's U.S. sales hit $1.5bn. (up 3.5%) “Strong”—said/CEO: yes;"),
              (std::vector<std::string>{"Ford", "US", "sales", "hit", "1.5bn", "up", "3.5", "Strong", "—said", "CEO",
                                        "yes"}));
    EXPECT_EQ(EvidenceFilter::words("Biden’s plan - it's new"), (std::vector<std::string>{"Biden", "plan", "it", "new"}));
    EXPECT_EQ(EvidenceFilter::words(" ... -- "), std::vector<std::string>{});
    EXPECT_EQ(EvidenceFilter::sentenceFirstWords("The Fed held. Rates stay - for now! Why? Because."),
              (std::vector<std::size_t>{0, 3, 7, 8}));
    EXPECT_EQ(EvidenceFilter::sentenceFirstWords(""), std::vector<std::size_t>{});
}

TEST(EvidenceFilter, ParaphrasesMayNotAddNamesOrNumbers) {
    struct Case {
        const char* name;
        const char* text;
        const char* quote;
        const char* outlet;
        bool adds;
    };
    const Case cases[] = {
        {"a starter opens the sentence; the name is quoted", "Analysts say Ohio voted early",
         "Ohio voted early in the primary", "Example Daily", false},
        {"a name not in the quote", "Analysts say Texas voted early", "Ohio voted early in the primary",
         "Example Daily", true},
        {"a number not in the quote", "Turnout rose 50 points", "turnout rose 25 points", "Wire", true},
        {"the quote's number", "Turnout rose 25 points", "turnout rose 25 points", "Wire", false},
        {"lower-case words only", "turnout rose sharply in ohio", "Turnout fell", "Wire", false},
        {"a name from the outlet", "Example Daily reports a surge", "turnout surged", "Example Daily", false},
        {"a shared beginning of three characters", "The Fed may cut", "the Federal Reserve may cut", "Wire", false},
        {"a shared beginning of two is not enough", "Al may cut", "Alberta may cut", "Wire", true},
        {"a starter inside a sentence is a name", "Rates fell, However said", "rates fell", "Wire", true},
        {"a starter inside a sentence matching a known word", "Rates fell, However said", "however rates fell",
         "Wire", false},
        {"a starter after a full stop", "Rates fell. However, little changed", "rates fell and little changed",
         "Wire", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EvidenceFilter::paraphraseAddsFacts(c.text, c.quote, c.outlet), c.adds);
    }
}

TEST(EvidenceFilter, ReasonsReadBackFromTheirWords) {
    for (const Reason reason : {Reason::marketOdds, Reason::bettingLine, Reason::oldPriceLevel}) {
        EXPECT_EQ(EvidenceFilter::reasonFromRaw(EvidenceFilter::rawValue(reason)), reason);
    }
    EXPECT_EQ(EvidenceFilter::reasonFromRaw("marketodds"), std::nullopt);
    EXPECT_EQ(EvidenceFilter::starters().size(), 69u);
}

}  // namespace
}  // namespace ondrika
