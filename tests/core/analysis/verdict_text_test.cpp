/*
 * Checks the helpers behind a verdict one at a time: number formatting, the cost of buying a side,
 * the sorting of quotes into news and directions, sharp moves, and the sentences built from them.
 * Each test fills a table, puts the row's values into a fixture report and calls one static method
 * of Verdict. The helpers build on each other, so a change in how claims are filtered or counted
 * also shows in the thin-news, move and fair-price texts. Several rows sit exactly on a limit and
 * write their values as subtractions, because rounding in doubles is part of what they test.
 */
#include <gtest/gtest.h>

#include "core/analysis/verdict.h"
#include "report_fixture.h"
#include "support/locale_pin.h"

namespace ondrika {
namespace {

using namespace std::chrono_literals;
using testing::analysedAt;
using testing::at;
using testing::claim;
using testing::judgementWith;
using testing::reportFor;
using testing::source;
using testing::twoWayMarket;
using Stance = AIJudgement::Stance;
using SourceKind = Source::Kind;

TEST(VerdictText, CentsPercentAndPlural) {
    struct Case {
        const char* name;
        double price;
        const char* text;
    };
    // Whole cents print without a decimal, and so does anything from ten cents up. 0.07 * 100 is a
    // hair above 7 in doubles, so it misses the whole-cent test and prints as 7.0¢. At the top,
    // 0.999 is 99.9 cents and rounds to 100¢.
    const Case cents[] = {
        {"whole cents", 0.43, "43¢"},
        {"half a cent", 0.065, "6.5¢"},
        {"0.07 x 100 is not exactly whole", 0.07, "7.0¢"},
        {"ten cents and more print no decimal", 0.105, "10¢"},
        {"rounds up to a dollar", 0.999, "100¢"},
        {"nothing", 0, "0¢"},
    };
    for (const auto& c : cents) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Verdict::cents(c.price), c.text);
    }
    EXPECT_EQ(Verdict::pct(0.43), "43%");
    EXPECT_EQ(Verdict::pct(0.999), "100%");
    EXPECT_EQ(Verdict::plural(1, "line", "lines"), "1 line");
    EXPECT_EQ(Verdict::plural(0, "line", "lines"), "0 lines");
    EXPECT_EQ(Verdict::plural(3, "story", "stories"), "3 stories");
    // The pin is set before the date is formatted because the month name depends on the locale.
    testing::PinnedLocale pin;
    EXPECT_EQ(Verdict::day(at("2026-12-13T15:45:00Z")), "Dec 13");
}

TEST(VerdictText, CostOfBuyingOneSide) {
    struct Case {
        const char* name;
        Market market;
        // Counts from zero, unlike the outcome numbers in a judgement, where 1 is the first
        // outcome.
        std::int64_t side;
        double cost;
    };
    // The fee is rate times price times one minus the price, taken at the ask: 0.02 * 0.42 * 0.58
    // = 0.004872, so a share costs 0.424872.
    Market polymarket = twoWayMarket(0.40, 0.60);
    polymarket.bestAsk = 0.42;
    polymarket.bestBid = 0.38;
    polymarket.takerFeeRate = 0.02;
    Market kalshi = polymarket;
    kalshi.venue = Venue::kalshi;
    // At this rate the fee is 0.07 * 0.42 * 0.58 = 0.017052, which Kalshi's rounding lifts to
    // 0.0171.
    kalshi.takerFeeRate = 0.07;
    Market noFee = twoWayMarket(0.40, 0.55);
    // Buying the second outcome is priced as the other side of the first one's bid: 1 - 0.43 =
    // 0.57, which is more than the listed 0.55, so the higher figure is the cost.
    noFee.bestBid = 0.43;
    // With three outcomes, one minus the first bid would be 0.9 and would say nothing about the
    // second outcome. Side 1 therefore keeps its own price of 0.3, while side 0 can still use the
    // ask.
    Market threeWay = twoWayMarket(0.2, 0.3);
    threeWay.outcomes.push_back({"Draw", 0.5, std::nullopt});
    threeWay.bestAsk = 0.25;
    threeWay.bestBid = 0.1;
    Market dear = twoWayMarket(0.9995, 0.0005);
    const Case cases[] = {
        {"side 0 buys at the ask plus fee", polymarket, 0, 0.42 + 0.42 * 0.02 * 0.58},
        {"Kalshi rounds the fee up to a hundredth of a cent", kalshi, 0, 0.42 + 0.0171},
        {"side 1 buys at one minus the bid", noFee, 1, 1 - 0.43},
        {"side 1 keeps a price above one minus the bid", twoWayMarket(0.4, 0.7), 1, 0.7},
        {"side 0 of three outcomes still reads the ask", threeWay, 0, 0.25},
        {"side 1 of three outcomes keeps its price", threeWay, 1, 0.3},
        {"a side beyond the outcomes costs nothing", polymarket, 5, 0},
        {"a negative side costs nothing", noFee, -1, 0},
        {"capped at 0.999", dear, 0, 0.999},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Sides outside the outcomes must give 0 instead of reading past the list, and a price of
        // 0.9995 is held at 0.999.
        EXPECT_DOUBLE_EQ(Verdict::cost(c.market, c.side), c.cost);
    }
}

TEST(VerdictText, NewsClaimsAndTheirDirections) {
    const std::vector<Source> sources = {source(1, SourceKind::rules), source(2, SourceKind::headline), source(3, SourceKind::page)};
    struct Case {
        const char* name;
        // When set, this decides which outcome the stances speak about, and leanOutcome is used
        // only in its absence. Both count from one; a leanOutcome of 0 is treated like the first
        // outcome.
        std::optional<std::int64_t> stanceOutcome;
        std::int64_t leanOutcome;
        std::size_t outcomes;
        std::size_t newsClaims;
        std::int64_t up;
        std::int64_t down;
    };
    // Claims: supports citing rules (dropped), supports, opposes, neutral, supports citing no source.
    const Case cases[] = {
        {"stances refer to the first outcome by default", std::nullopt, 0, 2, 4, 2, 1},
        {"lean 1 also refers to the first", std::nullopt, 1, 2, 4, 2, 1},
        {"lean 2 turns the stances to the second", std::nullopt, 2, 2, 4, 1, 2},
        {"the stance outcome wins over the lean", 1, 2, 2, 4, 2, 1},
        {"a stance outcome beyond two counts nowhere", 3, 0, 2, 4, 0, 0},
        {"three outcomes count nothing", std::nullopt, 0, 3, 4, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Market market = twoWayMarket(0.5, 0.5);
        if (c.outcomes == 3) market.outcomes.push_back({"Draw", 0.1, std::nullopt});
        AnalysisReport report = reportFor(market);
        report.sources = sources;
        report.judgement = judgementWith({claim(Stance::supports, 1), claim(Stance::supports, 2),
                                          claim(Stance::opposes, 3), claim(Stance::neutral, 2),
                                          claim(Stance::supports, 99)});
        report.judgement->leanOutcome = c.leanOutcome;
        report.judgement->stanceOutcome = c.stanceOutcome;
        // Four of the five claims remain. The one citing source 99 matches no listed source and is
        // still kept as news, because only a claim tied to a rules source is dropped.
        EXPECT_EQ(Verdict::newsClaims(report).size(), c.newsClaims);
        // With the stances on the first outcome, two supporting claims give up 2 and one opposing
        // claim gives down 1. Turned to the second outcome the pair swaps. The neutral claim is in
        // the news count but in neither direction.
        EXPECT_EQ(Verdict::claimDirections(report), (Verdict::Directions{c.up, c.down}));
    }
    AnalysisReport noAI = reportFor(twoWayMarket(0.5, 0.5));
    EXPECT_TRUE(Verdict::newsClaims(noAI).empty());
    EXPECT_EQ(Verdict::claimDirections(noAI), (Verdict::Directions{0, 0}));
}

TEST(VerdictText, ThinNews) {
    struct Case {
        const char* name;
        bool judgement;
        std::size_t claims;
        AIJudgement::Level quality;
        bool thin;
    };
    // News is thin when there are no news claims, whatever the quality, or when the quality is low
    // and there are at most two. A report without any judgement is not thin, since no reading of
    // the news took place.
    const Case cases[] = {
        {"no judgement is not thin", false, 0, AIJudgement::Level::low, false},
        {"no news claims", true, 0, AIJudgement::Level::high, true},
        {"low quality and two claims", true, 2, AIJudgement::Level::low, true},
        {"low quality and three claims", true, 3, AIJudgement::Level::low, false},
        {"medium quality and one claim", true, 1, AIJudgement::Level::medium, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AnalysisReport report = reportFor(twoWayMarket(0.5, 0.5));
        report.sources = {source(1, SourceKind::rules), source(2, SourceKind::headline)};
        if (c.judgement) {
            // A rules claim never counts as news.
            std::vector<AIJudgement::Claim> claims = {claim(Stance::supports, 1)};
            // The claim already in the list cites the rules, so the row with zero news claims
            // still has a claim in its judgement and tests the filter, not an empty list.
            for (std::size_t i = 0; i < c.claims; ++i) claims.push_back(claim(Stance::supports, 2));
            report.judgement = judgementWith(claims, c.quality);
        }
        EXPECT_EQ(Verdict::thinNews(report), c.thin);
    }
}

TEST(VerdictText, SharpMoves) {
    testing::PinnedLocale pin;
    struct Case {
        const char* name;
        double price;
        double momentum;
        std::optional<double> move24h;
        std::optional<double> burstFrom;
        std::optional<double> burstTo;
        const char* burstStart;
        const char* burstEnd;
        // Empty when the row expects no sharp move; it then also decides how the loop ends.
        std::optional<double> change;
        const char* text;
    };
    // In doubles 0.6 - 0.5 is just under 0.1, so the ten-point limit needs a small tolerance. A
    // burst needs 8 points, both ends and a price that has largely held: a rise from 0.5 to 0.6
    // with the price back at 0.53 kept only 3 of its 10 points and is dropped. A price that went
    // on to 0.61 is added to the text, but the change stays that of the burst.
    const Case cases[] = {
        {"a day move of 0.6 - 0.5 is sharp", 0.6, 0.6 - 0.5, std::nullopt, {}, {}, nullptr, nullptr, 0.6 - 0.5,
         "Yes went from 50% to 60% in the last day."},
        {"a fall of 0.1 is sharp", 0.4, 0, 0.4 - 0.5, {}, {}, nullptr, nullptr, 0.4 - 0.5,
         "Yes went from 50% to 40% in the last day."},
        {"the facts' move wins over momentum", 0.5, 0.2, 0.02, {}, {}, nullptr, nullptr, std::nullopt, nullptr},
        {"a burst of exactly 0.08 counts, same day", 0.42, 0, 0.0, 0.5, 0.42, "2026-12-13T09:00:00Z",
         "2026-12-13T11:30:00Z", 0.42 - 0.5, "Yes fell from 50% to 42% between 9:00\u202fAM and 11:30\u202fAM on Dec 13."},
        {"a burst over two days names both", 0.61, 0, 0.0, 0.5, 0.6, "2026-12-12T23:00:00Z", "2026-12-13T01:00:00Z",
         0.6 - 0.5,
         "Yes rose from 50% to 60% between 11:00\u202fPM on Dec 12 and 1:00\u202fAM on Dec 13, and was 61% when "
         "analysed."},
        {"a burst mostly given back is no move", 0.53, 0, 0.0, 0.5, 0.6, "2026-12-13T09:00:00Z",
         "2026-12-13T10:00:00Z", std::nullopt, nullptr},
        {"a burst below 0.08 is no move", 0.57, 0, 0.0, 0.5, 0.57, "2026-12-13T09:00:00Z", "2026-12-13T10:00:00Z",
         std::nullopt, nullptr},
        {"a burst missing its end is no move", 0.6, 0, 0.0, 0.5, 0.6, "2026-12-13T09:00:00Z", nullptr, std::nullopt,
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AnalysisReport report = reportFor(twoWayMarket(c.price, 1 - c.price));
        report.signals.momentum = c.momentum;
        // Facts are created only for rows that need them. Without them the helper falls back to
        // momentum; with them the day's move from the facts wins, even 0.02 against a momentum of
        // 0.2.
        if (c.move24h || c.burstFrom) {
            report.facts = MarketFacts{};
            report.facts->move24h = c.move24h;
            report.facts->burstFrom = c.burstFrom;
            report.facts->burstTo = c.burstTo;
            if (c.burstStart) report.facts->burstStart = at(c.burstStart);
            if (c.burstEnd) report.facts->burstEnd = at(c.burstEnd);
        }
        const auto move = Verdict::sharpMove(report);
        // A mismatch stops the test here, so the lines below never read a move that is absent.
        ASSERT_EQ(move.has_value(), c.change.has_value());
        if (!move) continue;
        // Compared exactly, which works because the expected changes are written as the same
        // subtractions that produce the actual ones.
        EXPECT_EQ(move->change, *c.change);
        EXPECT_EQ(move->text, c.text);
        EXPECT_EQ(move->intraday, c.burstFrom.has_value());
        // A burst begins at its own start time, while a day move is taken to begin 24 hours before
        // the analysis. moveNews depends on this start to decide which stories are recent enough.
        EXPECT_EQ(move->start, c.burstStart ? at(c.burstStart) : analysedAt() - 24h);
    }
}

TEST(VerdictText, TheVerdictAndTheNewsFocusAgreeOnWhatIsSharp) {
    // The facts' own test (which widens the news search) and the verdict's must never disagree.
    const double days[] = {0.6 - 0.5, 0.4 - 0.5, 0.1, 0.7 - 0.6, 0.0999, -0.0999};
    // 0.6 - 0.5 and 0.7 - 0.6 fall slightly below 0.1 in doubles, while 0.0999 is truly short of
    // it. If the two tests rounded differently, they would part on these values.
    for (const double day : days) {
        SCOPED_TRACE(day);
        AnalysisReport report = reportFor(twoWayMarket(0.6, 0.4));
        report.facts = MarketFacts{};
        report.facts->move24h = day;
        // Only agreement is checked here; SharpMoves fixes which moves count as sharp.
        EXPECT_EQ(report.facts->sharpMove(), Verdict::sharpMove(report).has_value());
    }
}

TEST(VerdictText, WhatTheNewsSaysAboutAMove) {
    testing::PinnedLocale pin;
    // The last field tells a burst from a day move and changes the wording: stories are counted
    // "from the last 24 hours" for this one and "since it began" for the burst below.
    const Verdict::Move dayFall{-0.12, analysedAt() - 24h, "", false};
    const Verdict::Move burstRise{0.09, at("2026-12-13T12:00:00Z"), "", true};
    struct Case {
        const char* name;
        Verdict::Move move;
        std::vector<Source> sources;
        std::vector<AIJudgement::Claim> claims;
        const char* text;
    };
    // An undated headline can't show that it is recent, so it doesn't count. The page dated 15:00
    // is passed over too, and the newest story named is the headline from 9:15. A story may come
    // up to an hour before a burst, here 11:00 against a start at 12:00. Quotes rule the stories
    // out only if all of them point against the move.
    const Case cases[] = {
        {"no stories since the day began, none dated", dayFall, {source(1, SourceKind::headline)}, {},
         "None of the stories I found came out in the last 24 hours, so I haven't found what moved it."},
        {"no stories since the burst, with the newest named", burstRise,
         {source(1, SourceKind::headline, at("2026-12-13T09:15:00Z")), source(2, SourceKind::headline, at("2026-12-12T08:00:00Z")),
          source(3, SourceKind::page, at("2026-12-13T15:00:00Z"))},
         {},
         "None of the stories I found came out after the move began, so I haven't found what moved it. The newest is "
         "from 9:15\u202fAM on Dec 13."},
        {"stories within the hour before the start count", burstRise,
         {source(1, SourceKind::headline, at("2026-12-13T11:00:00Z")), source(2, SourceKind::headline, at("2026-12-13T16:00:00Z"))},
         {},
         "I read 1 story published since it began; check whether they explain it."},
        {"quotes all toward the first outcome while it fell", dayFall,
         {source(1, SourceKind::headline, at("2026-12-13T10:00:00Z")), source(2, SourceKind::headline, at("2026-12-13T11:00:00Z"))},
         {claim(Stance::supports, 1)},
         "I read 2 stories from the last 24 hours, but every quote I found points to Yes while the price fell, so they "
         "don't explain the move."},
        {"quotes all toward the second outcome while the first rose", burstRise,
         {source(1, SourceKind::headline, at("2026-12-13T13:00:00Z"))},
         {claim(Stance::opposes, 1)},
         "I read 1 story published since it began, but every quote I found points to No while the price rose, so they "
         "don't explain the move."},
        {"quotes both ways leave it open", dayFall, {source(1, SourceKind::headline, at("2026-12-13T10:00:00Z"))},
         {claim(Stance::supports, 1), claim(Stance::opposes, 1)},
         "I read 1 story from the last 24 hours; check whether they explain it."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AnalysisReport report = reportFor(twoWayMarket(0.4, 0.6));
        report.sources = c.sources;
        // Rows without claims leave the judgement unset, so their text can depend only on the
        // dates of the stories.
        if (!c.claims.empty()) report.judgement = judgementWith(c.claims);
        EXPECT_EQ(Verdict::moveNews(report, c.move), c.text);
    }
}

TEST(VerdictText, FairReason) {
    const std::vector<Source> sources = {source(1, SourceKind::rules), source(2, SourceKind::headline), source(3, SourceKind::headline)};
    const char* noSignal = " No signal in the app has yet been proven to beat the market, so the price is the best guide.";
    struct Case {
        const char* name;
        std::vector<AIJudgement::Claim> claims;
        std::optional<AIDecisions> decisions;
        bool adjusted;
        const char* text;
    };
    // Makes n equal claims in favour of Yes, each citing a headline, so each counts as one quoted
    // news line.
    auto supports = [](int n) { return std::vector<AIJudgement::Claim>(n, claim(Stance::supports, 2)); };
    // Two for Yes, one for No and one neutral: four lines in all, with Yes in the majority but not
    // unanimous.
    std::vector<AIJudgement::Claim> mixed = supports(2);
    mixed.push_back(claim(Stance::opposes, 2));
    mixed.push_back(claim(Stance::neutral, 3));
    // The shares are more likely, no change and less likely. At 0.35 against 0.3 the AI counts as
    // split, and the tie between the outer shares is read toward Yes, whereas a tied lean in the
    // other test file goes against. When no change leads at 0.8, the wording follows the quotes:
    // "That quote" for one, "Both" for two, "All 3" for three, "Most" for a majority.
    const Case cases[] = {
        {"no AI at all", {}, std::nullopt, false, "I quoted 0 lines from 2 headlines."},
        {"one background line", {claim(Stance::neutral, 2)}, std::nullopt, false,
         "I quoted 1 line from 2 headlines: none point to Yes, none to No, 1 is background."},
        {"split reading, tie reads toward the first", mixed, testing::decisionsWith(0.35, 0.3, 0.35), false,
         "I quoted 4 lines from 2 headlines: 2 point to Yes, 1 to No, 1 is background. The AI is split between “more "
         "likely” and “no change” for Yes, so I'm not calling a lean."},
        {"a gap of 0.35 - 0.25 is not a split", {}, testing::decisionsWith(0.35, 0.25, 0.4), false,
         "I quoted 0 lines from 2 headlines. The AI's overall reading tilts against Yes, but "
         "not clearly enough to call a lean."},
        {"tilt against most of the quotes", supports(2), testing::decisionsWith(0.1, 0.3, 0.6), false,
         "I quoted 2 lines from 2 headlines: 2 point to Yes, none to No. The AI's overall reading tilts against Yes, "
         "against most of the quotes, so I'm not calling a lean."},
        {"no change with no quotes", {}, testing::decisionsWith(0.1, 0.8, 0.1), false,
         "I quoted 0 lines from 2 headlines. Taken together, the AI reads them as not "
         "changing the odds of Yes from its 40% price."},
        {"one quote already reflected", supports(1), testing::decisionsWith(0.1, 0.8, 0.1), false,
         "I quoted 1 line from 2 headlines: 1 points to Yes, none to No. That quote points to Yes, but the AI reads the "
         "40% price as already reflecting it, so I'm not calling a lean."},
        {"both quotes one way", {claim(Stance::opposes, 2), claim(Stance::opposes, 3)},
         testing::decisionsWith(0.1, 0.8, 0.1), false,
         "I quoted 2 lines from 2 headlines: none point to Yes, 2 to No. Both point to No, but the AI reads the 40% "
         "price as already reflecting them, so I'm not calling a lean."},
        {"all three one way", supports(3), testing::decisionsWith(0.1, 0.8, 0.1), false,
         "I quoted 3 lines from 2 headlines: 3 point to Yes, none to No. All 3 point to Yes, but the AI reads the 40% "
         "price as already reflecting them, so I'm not calling a lean."},
        {"most one way", mixed, testing::decisionsWith(0.1, 0.8, 0.1), true,
         "I quoted 4 lines from 2 headlines: 2 point to Yes, 1 to No, 1 is background. Most point to Yes, but the AI "
         "reads the 40% price as already reflecting them, so I'm not calling a lean."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AnalysisReport report = reportFor(twoWayMarket(0.4, 0.6));
        report.sources = sources;
        if (!c.claims.empty()) report.judgement = judgementWith(c.claims);
        report.decisions = c.decisions;
        // This step leaves the fair value at the 0.4 price, and a report with it alone still gets
        // the closing about no proven signal.
        report.fair.steps.push_back({"Rules check", 0.4, true, "Clean"});
        // A step that moves the value to 0.42 counts as an adjustment and switches the closing
        // sentence.
        if (c.adjusted) report.fair.steps.push_back({"Large-trader flow", 0.42, true, "Net +$50000 on Yes"});
        const std::string closing =
            c.adjusted ? " The tested adjustments don't move it enough to trade." : noSignal;
        EXPECT_EQ(Verdict::fairReason(report), c.text + closing);
    }

    // With three outcomes the quotes are given no direction, so the reason stops after the line
    // count although the claim supports the first outcome.
    Market threeWay = twoWayMarket(0.4, 0.3);
    threeWay.outcomes.push_back({"Draw", 0.3, std::nullopt});
    AnalysisReport report = reportFor(threeWay);
    report.sources = sources;
    report.judgement = judgementWith(supports(1));
    EXPECT_EQ(Verdict::fairReason(report), std::string("I quoted 1 line from 2 headlines.") + noSignal);
}

}  // namespace
}  // namespace ondrika
