/*
 * Checks how MarketAnalyzer prices a market, builds a report and settles that report against game
 * facts and news. The pricing tests start from an even 0.5/0.5 market, so the expected edges and
 * stakes can be worked out by hand. The settling tests start from a report whose pick, stake and
 * judgement are filled in by hand, so they do not depend on the pricing rules, and settle then
 * changes that report in place. Tables hold the related cases, and a row's name is added to its
 * failure message.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/pipeline/market_analyzer.h"
#include "support/time_at.h"

namespace ondrika {
namespace {

using testing::at;

// An even two-outcome market quoted at exactly 0.5 on both sides: no spread, so the entry is the
// price itself and an edge is the fair value minus 0.5, exact in binary for the values below.
Market evenMarket() {
    Market market;
    market.venue = Venue::polymarket;
    market.venueID = "1";
    market.question = "Will the even market settle Yes?";
    market.outcomes = {{"Yes", 0.5, "tok-yes"}, {"No", 0.5, "tok-no"}};
    market.liquidity = 50000;
    market.volume24h = 10000;
    market.bestBid = 0.5;
    market.bestAsk = 0.5;
    return market;
}

// The spread is present and zero, which is not the same as absent: without one, the default entry
// cost would move the entry for No off 0.5.
EdgeEngine::Signals evenSignals() {
    EdgeEngine::Signals signals;
    signals.liquidityScore = 0.5;
    signals.spread = 0;
    signals.daysToResolution = 10;
    return signals;
}

FairEstimate estimate(double fairYes, double stakeScale = 1, std::optional<std::string> veto = std::nullopt) {
    return FairEstimate{{fairYes, 1 - fairYes}, {}, stakeScale, std::move(veto)};
}

TEST(PipelinePricing, MinimumEdgeVetoAndStake) {
    struct Case {
        const char* name;
        FairEstimate fair;
        double minEdge;
        double bankroll;
        std::optional<double> stake;  // none: no pick either
    };
    // The next double above 0.125. Against an edge of exactly 0.125 it shows that the minimum is
    // inclusive: 0.125 passes, and the smallest step above it does not.
    const double justAbove = std::nextafter(0.125, 1.0);
    // The order of the stake steps in numbers: 0.0625 of 1000 is 62.5, the cap makes it 50, and
    // the scale of 0.5 then gives 25. Scaling before the cap would give 31.25 instead. In the same
    // way 12.345 is first rounded to 12.35 and then halved to 6.175, which keeps its half cent.
    const Case cases[] = {
        // Edge 0.625 - 0.5 = 0.125; a quarter of Kelly 0.25 is 0.0625, capped at 5 %.
        {"an edge equal to the minimum stays", estimate(0.625), 0.125, 1000, 50},
        {"an edge a hair below the minimum goes with its stake", estimate(0.625), justAbove, 1000, std::nullopt},
        {"a veto drops a large edge and its stake", estimate(0.9, 1, "Rules too vague"), 0.03, 1000, std::nullopt},
        {"the capped stake is scaled afterwards", estimate(0.625, 0.5), 0.03, 1000, 25},
        // Kelly (0.52469 - 0.5) / 0.5 = 0.04938, a quarter 0.012345 of 1000: the half cent goes up.
        {"a quarter Kelly below the cap rounds half a cent up", estimate(0.52469), 0.02, 1000, 12.35},
        {"the scale applies to the rounded stake, not rounded again", estimate(0.52469, 0.5), 0.02, 1000, 6.175},
        {"no candidate beats its entry", estimate(0.5), 0, 1000, std::nullopt},
        {"a fair list of another length gives no pick", FairEstimate{{0.9}, {}, 1, std::nullopt}, 0, 1000,
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EngineParams params;
        params.minEdge = c.minEdge;
        const auto priced = MarketAnalyzer::price(evenMarket(), c.fair, evenSignals(), c.bankroll, params);
        EXPECT_EQ(priced.pick.has_value(), c.stake.has_value());
        // This check has to be fatal, as the lines below read the stake. It returns from the whole
        // test, so the rows after a failing one are not run.
        ASSERT_EQ(priced.stake.has_value(), c.stake.has_value());
        if (!c.stake) continue;
        EXPECT_DOUBLE_EQ(*priced.stake, *c.stake);
        EXPECT_EQ(priced.pick->outcomeIndex, 0);
        EXPECT_DOUBLE_EQ(priced.pick->price, 0.5);
    }
}

// Prices the same inputs twice with only the flag changed. The edge of 0.75 - 0.5 = 0.25 is far
// above the minimum of 0.03, so the missing pick in the first call can come only from the flag.
TEST(PipelinePricing, FeesAtAnUnstatedRateClaimNoEdge) {
    // Fees on and no rate, as the venue's short crypto markets are sent: a 25-point edge priced at
    // no fee would be a guess.
    Market market = evenMarket();
    market.feesUnstated = true;
    EngineParams params;
    params.minEdge = 0.03;
    const auto priced = MarketAnalyzer::price(market, estimate(0.75), evenSignals(), 1000, params);
    EXPECT_FALSE(priced.pick);
    EXPECT_FALSE(priced.stake);
    market.feesUnstated = false;
    EXPECT_TRUE(MarketAnalyzer::price(market, estimate(0.75), evenSignals(), 1000, params).pick);
}

TEST(PipelinePricing, EntryCostIsHalfTheSpreadElseTheDefault) {
    // Yes is bought at its ask; No at its price plus the entry cost. With fair No 0.6 the No
    // entry decides: half of a 0.1 spread makes it 0.55, the default cost of 0.01 makes it 0.51.
    Market market = evenMarket();
    market.bestBid = 0.45;
    market.bestAsk = 0.55;
    EngineParams params;
    // A minimum of 0 lets No through on its edge of 0.6 - 0.55 = 0.05. Yes, bought at 0.55 with a
    // fair value of 0.4, has an edge of -0.15 and cannot be picked.
    params.minEdge = 0;
    params.defaultEntryCost = 0.01;
    EdgeEngine::Signals signals = evenSignals();
    signals.spread = 0.1;
    const auto spread = MarketAnalyzer::price(market, estimate(0.4), signals, 1000, params);
    ASSERT_TRUE(spread.pick);
    EXPECT_EQ(spread.pick->outcomeIndex, 1);
    EXPECT_NEAR(spread.pick->price, 0.55, 1e-12);
    // Only the signal is cleared; the market still quotes 0.45 and 0.55. An entry of 0.51
    // therefore shows that the cost is taken from the signals and not worked out again from the
    // quotes.
    signals.spread.reset();
    const auto fallback = MarketAnalyzer::price(market, estimate(0.4), signals, 1000, params);
    ASSERT_TRUE(fallback.pick);
    EXPECT_NEAR(fallback.pick->price, 0.51, 1e-12);
}

TEST(PipelinePricing, ReportCarriesTheInputsAndNoAnalysisExtras) {
    const Market market = evenMarket();
    EngineParams params;
    const std::vector<Source> sources = {{1, Source::Kind::rules, "Resolution rules", "Settles on the count.", {}, {}}};
    const AnalysisReport report =
        MarketAnalyzer::report(market, evenSignals(), std::nullopt, std::nullopt, std::string("Model"), AITier::pro,
                               std::string("AI unavailable: down"), sources, 1000, params, false,
                               at("2026-03-11T14:00:00Z"));
    EXPECT_EQ(report.createdAt, at("2026-03-11T14:00:00Z"));
    EXPECT_EQ(report.market, market);
    EXPECT_EQ(report.sources, sources);
    EXPECT_EQ(report.aiEngine, "Model");
    EXPECT_EQ(report.aiError, "AI unavailable: down");
    EXPECT_EQ(report.engineVersion, params.version);
    EXPECT_EQ(report.fair.probabilities.size(), 2u);
    EXPECT_FALSE(report.facts);
    EXPECT_FALSE(report.freshNews);
    EXPECT_FALSE(report.articlesRead);
    // The default parameters decide whether there is a pick, so the test asks only that pick and
    // stake agree.
    EXPECT_EQ(report.pick.has_value(), report.suggestedStake.has_value());
    // Market, signals, sources and time are the same as above, so an id made from these alone
    // would repeat.
    const AnalysisReport again = MarketAnalyzer::report(market, evenSignals(), std::nullopt, std::nullopt, std::nullopt,
                                                        std::nullopt, std::nullopt, sources, 1000, params, false,
                                                        at("2026-03-11T14:00:00Z"));
    EXPECT_NE(again.id, report.id) << "every report gets its own id";
}

// While a game is upcoming, its start plus three hours (the 10800 seconds below) sets a floor
// under the days to resolution, and the larger of floor and present value wins. A floor that
// already lies in the past is not used: for a start four hours ago it lies an hour back, so an
// absent value stays absent and 0.01 stays 0.01. A live or finished game, or a missing start or
// state, leaves the signal as it was.
TEST(PipelinePricing, GameStartSetsTheLeastDaysToResolution) {
    const TimePoint now = at("2026-03-11T14:00:00Z");
    using State = MarketFacts::GameState;
    struct Case {
        const char* name;
        std::optional<double> startsIn;  // seconds from now
        std::optional<State> game;
        std::optional<double> days;
        std::optional<double> expected;
    };
    const double twoHours = (7200.0 + 10800) / 86400;  // 0.208...
    const Case cases[] = {
        {"an upcoming game in two hours with no end date", 7200, State::upcoming, std::nullopt, twoHours},
        {"an upcoming game in two hours whose end date passed", 7200, State::upcoming, -1.5, twoHours},
        {"an end date ten days ahead stays", 7200, State::upcoming, 10, 10},
        {"a start four hours ago still marked upcoming leaves none", -14400, State::upcoming, std::nullopt,
         std::nullopt},
        {"a start four hours ago leaves a present value alone", -14400, State::upcoming, 0.01, 0.01},
        {"a live game keeps its signals", 7200, State::live, std::nullopt, std::nullopt},
        {"a finished game keeps its signals", 7200, State::finished, -0.5, -0.5},
        {"no start time keeps the signals", std::nullopt, State::upcoming, 3, 3},
        {"no game state keeps the signals", 7200, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MarketFacts facts;
        if (c.startsIn) facts.startsAt = shifted(now, std::chrono::seconds(static_cast<long long>(*c.startsIn)));
        facts.game = c.game;
        EdgeEngine::Signals signals;
        signals.daysToResolution = c.days;
        const auto adjusted = MarketAnalyzer::withGameStart(signals, facts, now).daysToResolution;
        ASSERT_EQ(adjusted.has_value(), c.expected.has_value());
        if (c.expected) {
            EXPECT_NEAR(*adjusted, *c.expected, 1e-12);
        }
    }
    // The same two hours from written clock times and with empty signals: 16:00 plus three hours
    // is 19:00, five hours after now, or 0.2083 days.
    MarketFacts inTwoHours;
    inTwoHours.startsAt = at("2026-03-11T16:00:00Z");
    inTwoHours.game = State::upcoming;
    EXPECT_NEAR(*MarketAnalyzer::withGameStart({}, inTwoHours, now).daysToResolution, 0.208, 0.0004);
}

// A report with a pick and a stake, whose sources hold one cited headline.
struct Settling {
    TimePoint now = at("2026-03-11T14:00:00Z");
    // The title ends in a dash and the source's name, while the claim's quote and the fresh
    // headline expected later are without that ending.
    NewsItem story{"Quell surges ahead in new poll - Ledger", "https://ledger.example/poll", "Ledger",
                   at("2026-03-11T11:00:00Z")};
    // The story's 11:00 falls between the second and third points. The 12:00 point came after it
    // and must not serve as the price before the news.
    std::vector<PricePoint> history = {{at("2026-03-11T09:00:00Z"), 0.36}, {at("2026-03-11T10:30:00Z"), 0.38},
                                       {at("2026-03-11T12:00:00Z"), 0.41}};

    AnalysisReport report() const {
        AnalysisReport report = makeReport(now, evenMarket(), evenSignals(), estimate(0.625),
                                           {{1, Source::Kind::rules, "Resolution rules", "Rules.", {}, {}},
                                            {2, Source::Kind::headline, "Ledger", story.title, story.link, story.published}},
                                           "v");
        report.pick = EdgeEngine::Pick{0, "Yes", 0.5, 0.625, 0.125, 0.25, 0.25, 60};
        report.suggestedStake = 50;
        AIJudgement judgement;
        judgement.leanOutcome = 1;
        // With this value a supporting claim is expected to point up and an opposing one down, as
        // the checks on pointsUp and directions below show.
        judgement.stanceOutcome = 1;
        judgement.claims = {{"Quell leads", AIJudgement::Stance::supports, 2, "Quell surges ahead in new poll"}};
        report.judgement = judgement;
        return report;
    }
};

TEST(PipelineSettling, GameStateDecidesPickStakeAndFreshNews) {
    using State = MarketFacts::GameState;
    struct Case {
        const char* name;
        std::optional<State> game;
        bool pick;
        bool freshNews;
    };
    const Case cases[] = {
        {"no game: pick, stake and fresh news", std::nullopt, true, true},
        {"an upcoming game keeps its pick", State::upcoming, true, true},
        {"a live game: no pick, no stake, no fresh news", State::live, false, false},
        {"a finished game: no pick or stake, fresh news still looked for", State::finished, false, true},
    };
    const Settling s;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // settle changes the report in place, so each row builds a new one, while the story,
        // history and clock are shared and only read.
        AnalysisReport report = s.report();
        MarketFacts facts;
        facts.game = c.game;
        MarketAnalyzer::settle(report, facts, {s.story}, s.history, 3, s.now);
        EXPECT_EQ(report.facts, facts);
        EXPECT_EQ(report.articlesRead, 3);
        EXPECT_EQ(report.pick.has_value(), c.pick);
        EXPECT_EQ(report.suggestedStake.has_value(), c.pick);
        EXPECT_EQ(report.fair, estimate(0.625)) << "the fair value stays";
        ASSERT_EQ(report.freshNews.has_value(), c.freshNews);
        if (!c.freshNews) continue;
        EXPECT_EQ(report.freshNews->headline, "Quell surges ahead in new poll");
        EXPECT_DOUBLE_EQ(report.freshNews->priceThen, 0.38) << "the last point before 11:00";
        // The present price is the report's 0.5; the last history point, 0.41, is not used for it.
        EXPECT_DOUBLE_EQ(report.freshNews->priceNow, 0.5);
        EXPECT_EQ(report.freshNews->pointsUp, true);
    }
}

// The first row is the report as built. The others change only the judgement, so the story and its
// price history would still do for fresh news and the citation alone decides.
TEST(PipelineSettling, FreshNewsOnlyFromHeadlinesTheAICited) {
    const Settling s;
    struct Case {
        const char* name;
        std::optional<AIJudgement::Stance> stance;  // none: no judgement at all
        std::int64_t cites;
        bool fresh;
    };
    // The report has two sources: 1 is the rules and 2 the headline, so 9 points at nothing and
    // has to be passed over without an error.
    const Case cases[] = {
        {"a supporting claim cites the headline", AIJudgement::Stance::supports, 2, true},
        {"an opposing claim cites it too", AIJudgement::Stance::opposes, 2, true},
        {"a neutral claim cites nothing", AIJudgement::Stance::neutral, 2, false},
        {"a claim on the rules cites no headline", AIJudgement::Stance::supports, 1, false},
        {"a claim on a source that does not exist", AIJudgement::Stance::supports, 9, false},
        {"no judgement, no fresh news", std::nullopt, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AnalysisReport report = s.report();
        if (c.stance) {
            report.judgement->claims.front().stance = *c.stance;
            report.judgement->claims.front().sourceID = c.cites;
        } else {
            report.judgement.reset();
        }
        MarketAnalyzer::settle(report, MarketFacts{}, {s.story}, s.history, 0, s.now);
        EXPECT_EQ(report.freshNews.has_value(), c.fresh);
    }
    // The claim still cites the story here, but with no price points there is no earlier price to
    // compare with.
    AnalysisReport noHistory = s.report();
    MarketAnalyzer::settle(noHistory, MarketFacts{}, {s.story}, {}, 0, s.now);
    EXPECT_FALSE(noHistory.freshNews) << "a Kalshi market has no day history";
}

TEST(PipelineSettling, ALinkGivenBothDirectionsHasNone) {
    using Stance = AIJudgement::Stance;
    const std::vector<Source> sources = {
        {1, Source::Kind::rules, "Resolution rules", "Rules.", {}, {}},
        {2, Source::Kind::headline, "A", "Story a - A", "https://a.example", {}},
        {3, Source::Kind::headline, "B", "Story b - B", "https://b.example", {}},
        {4, Source::Kind::page, "Page", "A saved page", "https://page.example", {}},
        {5, Source::Kind::headline, "C", "Story c - C", std::nullopt, {}},
    };
    AIJudgement judgement;
    judgement.leanOutcome = 1;
    judgement.stanceOutcome = 1;
    // Story a is claimed both ways and is left out, and its third claim, up once more, must not
    // bring it back, as it would if a conflict merely erased the entry. Only b has a single
    // direction, down. The page is not a headline, and source 5 has no link to serve as a key.
    judgement.claims = {
        {"a up", Stance::supports, 2, "Story a"},   {"a down", Stance::opposes, 2, "Story a"},
        {"a up again", Stance::supports, 2, "Story a"}, {"b down", Stance::opposes, 3, "Story b"},
        {"page up", Stance::supports, 4, "A saved page"}, {"no link", Stance::supports, 5, "Story c"},
    };
    const std::map<std::string, bool> expected = {{"https://b.example", false}};
    EXPECT_EQ(MarketAnalyzer::directions(judgement, sources, 2), expected);
    // Being cited does not depend on the direction, so a belongs to this set, while the page and
    // the headline without a link stay out.
    const std::set<std::string> cited = {"https://a.example", "https://b.example"};
    EXPECT_EQ(MarketAnalyzer::citedLinks(judgement, sources), cited);
}

}  // namespace
}  // namespace ondrika
