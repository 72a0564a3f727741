/*
 * Checks how BetCall::of turns an analysis report into a call: the side, the entry price, the
 * basis, the confidence, and the sentences for and against it. Fixture helpers supply a plain
 * report, and the tests change the few fields that matter before handing it over. The larger tests
 * are tables whose rows hold a function that builds the report, so a row starts from fresh data.
 * Expected sentences are compared in full, so wording and order are fixed here as well as content.
 * The last tests call the odds, clipping and raw-value helpers directly.
 */
#include "core/analysis/bet_call.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/analysis/verdict.h"
#include "report_fixture.h"
#include "support/fakes.h"
#include "support/locale_pin.h"

namespace ondrika {
namespace {

using namespace std::chrono_literals;
using testing::analysedAt;
using testing::claim;
using testing::decisionsWith;
using testing::judgementWith;
using testing::pickOf;
using testing::reportFor;
using testing::source;
using testing::twoWayMarket;
using Confidence = BetCall::Confidence;
using Basis = BetCall::Basis;
using Stance = AIJudgement::Stance;

// A report whose AI quoted one headline in favour of the first outcome, so the news is not thin.
AnalysisReport withNews(Market market) {
    AnalysisReport report = reportFor(std::move(market));
    // The claim's number refers to the source's number, so both must be 1 for the quote to count
    // as news.
    report.sources = {source(1, Source::Kind::headline)};
    report.judgement = judgementWith({claim(Stance::supports, 1)});
    return report;
}

// Confidence comes from a score. Without a pick, the price gives 0 at 0.55, 1 at 0.6 and 2 at 0.8.
// A pick gives 1 even at chance 0.3, and 2 at 0.75. A serious risk takes off a point, and so do
// more quotes against the side than for it. A score of 2 reads as high, 1 as medium, and 0 or less
// as low.
TEST(BetCall, ConfidenceFromChanceQuotesAndSeriousRisks) {
    struct Case {
        const char* name;
        std::function<AnalysisReport()> report;
        Basis basis;
        double chance;
        Confidence confidence;
    };
    // Replaces the facts outright, so facts set on the report before this call would be lost.
    // Other facts have to be added to the returned report.
    auto live = [](AnalysisReport r) {
        r.facts = MarketFacts{};
        r.facts->game = MarketFacts::GameState::live;
        return r;
    };
    const Case cases[] = {
        {"a pick at chance 0.7 scores 1", [] {
             AnalysisReport r = withNews(twoWayMarket(0.6, 0.4));
             // The last argument is the pick's own chance, and the call reports that 0.7 instead
             // of the market price of 0.6.
             r.pick = pickOf(0, "Yes", 0.6, 0.7);
             return r;
         }, Basis::edge, 0.7, Confidence::medium},
        {"a pick at chance 0.75 scores 2", [] {
             AnalysisReport r = withNews(twoWayMarket(0.6, 0.4));
             r.pick = pickOf(0, "Yes", 0.6, 0.75);
             return r;
         }, Basis::edge, 0.75, Confidence::high},
        {"a pick at a low chance still scores 1", [] {
             AnalysisReport r = withNews(twoWayMarket(0.2, 0.8));
             r.pick = pickOf(0, "Yes", 0.2, 0.3);
             return r;
         }, Basis::edge, 0.3, Confidence::medium},
        {"no pick at 0.55 scores 0", [] { return withNews(twoWayMarket(0.55, 0.45)); }, Basis::price, 0.55,
         Confidence::low},
        {"no pick at 0.6 scores 1", [] { return withNews(twoWayMarket(0.6, 0.4)); }, Basis::price, 0.6,
         Confidence::medium},
        {"no pick at 0.8 scores 2", [] { return withNews(twoWayMarket(0.8, 0.2)); }, Basis::price, 0.8,
         Confidence::high},
        {"fewer quotes for than against costs one", [] {
             AnalysisReport r = withNews(twoWayMarket(0.8, 0.2));
             // The claims speak about the first outcome, which is also the side called. Two
             // against and one for take a point off the 2 that a price of 0.8 earns, leaving
             // medium.
             r.judgement->claims = {claim(Stance::opposes, 1), claim(Stance::opposes, 1), claim(Stance::supports, 1)};
             return r;
         }, Basis::price, 0.8, Confidence::medium},
        {"a veto is serious", [] {
             AnalysisReport r = withNews(twoWayMarket(0.8, 0.2));
             // A veto does not suppress the call. The side still stands on its price, one point
             // lower.
             r.fair.vetoReason = "Resolution rules look risky: see note";
             return r;
         }, Basis::price, 0.8, Confidence::medium},
        {"too costly is serious", [] {
             Market m = twoWayMarket(0.8, 0.2);
             // The ask is 6 cents above the price of 0.8, and that gap costs a point. An ask one
             // cent above the price, as in OtherRisks, adds no sentence about cost.
             m.bestAsk = 0.86;
             return withNews(m);
         }, Basis::price, 0.8, Confidence::medium},
        {"a live game is serious", [&] {
             AnalysisReport r = live(withNews(twoWayMarket(0.4, 0.6)));
             // The pick is on the outcome priced 0.4 but judged at 0.8, so the score starts at 2
             // and the live game brings it to 1.
             r.pick = pickOf(0, "Yes", 0.4, 0.8);
             return r;
         }, Basis::edge, 0.8, Confidence::medium},
        {"an adverse sharp move is serious", [] {
             AnalysisReport r = withNews(twoWayMarket(0.8, 0.2));
             // Momentum is signed for the first outcome: -0.12 runs against a call on Yes, while
             // the 0.12 of the next row runs with it and costs nothing.
             r.signals.momentum = -0.12;
             return r;
         }, Basis::price, 0.8, Confidence::medium},
        {"a sharp move the side's way is not", [] {
             AnalysisReport r = withNews(twoWayMarket(0.8, 0.2));
             r.signals.momentum = 0.12;
             return r;
         }, Basis::price, 0.8, Confidence::high},
        {"live game, veto and adverse move together", [&] {
             AnalysisReport r = live(withNews(twoWayMarket(0.4, 0.6)));
             r.pick = pickOf(0, "Yes", 0.4, 0.8);
             r.fair.vetoReason = "Resolution rules look risky: see note";
             // Third serious risk: 2 minus 3 is -1, which must still read as low.
             r.signals.momentum = -0.12;
             return r;
         }, Basis::edge, 0.8, Confidence::low},
        {"a news lean from 0.7 to 0.75 scores 2", [] {
             AnalysisReport r = withNews(twoWayMarket(0.7, 0.3));
             // With the judgement gone there are no quotes to weigh, so the lean rests on the
             // decisions and the step below. The step's 0.75, not the price of 0.7, becomes the
             // chance.
             r.judgement.reset();
             r.decisions = decisionsWith(0.7, 0.2, 0.1);
             r.fair.steps.push_back({"News evidence (AI decision)", 0.75, false, std::nullopt});
             return r;
         }, Basis::news, 0.75, Confidence::high},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto call = BetCall::of(c.report());
        // Guards the dereferences below. A missing call ends the whole test, so later rows would
        // not run.
        ASSERT_TRUE(call);
        EXPECT_EQ(call->basis, c.basis);
        // The tolerance leaves room for rounding where the chance is computed and not copied.
        EXPECT_NEAR(call->chance, c.chance, 1e-12);
        // The label makes a mismatch readable, since gtest has no name to print for the enum
        // value.
        EXPECT_EQ(call->confidence, c.confidence) << BetCallInfo::label(call->confidence);
    }
}

// One report that sets off several reasons and risks at once. Both lists are compared whole, so a
// sentence that is missing, extra or out of place fails the test.
TEST(BetCall, ReasonsAndRisksInOrder) {
    // After trimming, the quote is 155 + 6 + 39 = 200 characters. A cut at 160 lands inside the
    // blanks and keeps five of them, which must go before the ellipsis is added.
    const std::string longQuote = std::string(155, 'a') + "      " + std::string(39, 'b');
    AnalysisReport report = reportFor(twoWayMarket(0.55, 0.45, "Lakers", "Celtics"));
    // One second past sixty days is enough for the settlement risk, which still says 60 days.
    // OtherRisks holds the other side of this limit, where exactly sixty days gives no risk.
    report.market.endDate = analysedAt() + 60 * 24h + 1s;
    // The entry of 0.56 differs from the market price of 0.55 on purpose, to show which one the
    // call uses. The gap to 0.66 is the 10 points in the first reason, and 1 - 0.66 is the 34% in
    // the first risk.
    report.pick = pickOf(0, "Lakers", 0.56, 0.66);
    report.sources = {source(1, Source::Kind::headline), source(2, Source::Kind::rules)};
    // Three claims support Lakers, but the first cites source 2, the rules, so the count is 2. The
    // first one that does count is the one quoted, and "Second" is counted without being shown.
    report.judgement = judgementWith({claim(Stance::supports, 2, "rules are never news"),
                                      claim(Stance::supports, 1, "  " + longQuote + "\n"),
                                      claim(Stance::supports, 1, "Second"),
                                      claim(Stance::opposes, 1, "Injury report says the star sits.")});
    report.facts = MarketFacts{};
    report.facts->move24h = 0.04;

    const auto call = BetCall::of(report);
    ASSERT_TRUE(call);
    EXPECT_EQ(call->side, 0);
    EXPECT_EQ(call->sideName, "Lakers");
    EXPECT_EQ(call->entry, 0.56);
    EXPECT_EQ(call->title(), "Bet Lakers");
    EXPECT_EQ(call->act(), "Lakers at 56¢");
    // A winning share pays 1, so the gain is 1 - 0.56 = 0.44 on the 0.56 paid.
    EXPECT_DOUBLE_EQ(call->returnIfWin(), 0.44 / 0.56);
    EXPECT_EQ(call->why, (std::vector<std::string>{
                             "Lakers is priced about 10 points below its fair value, enough to clear the fee and the "
                             "spread.",
                             "2 quotes from the news point to Lakers, 1 the other way.",
                             "“" + std::string(155, 'a') + "…”",
                             "Its price has risen 4 points in the last day.",
                         }));
    EXPECT_EQ(call->risks, (std::vector<std::string>{
                               "It loses about 34% of the time at this price, and then you lose the 56¢ a share you "
                               "paid.",
                               "Against it: “Injury report says the star sits.”",
                               "It settles in 60 days, so your money is tied up until then.",
                           }));
    // A pick at 0.66 scores 1. Neither the single opposing quote, outnumbered two to one, nor the
    // long wait is serious, or this would be low.
    EXPECT_EQ(call->confidence, Confidence::medium);
}

// The side comes from a usable pick first, then from a news lean, and otherwise from the highest
// price. The entry follows from that choice.
TEST(BetCall, SidesAndEntries) {
    struct Case {
        const char* name;
        std::function<AnalysisReport()> report;
        std::int64_t side;
        double entry;
        Basis basis;
        std::string firstReason;
    };
    const Case cases[] = {
        {"equal prices call the first outcome on the price", [] { return reportFor(twoWayMarket(0.5, 0.5)); }, 0, 0.5,
         Basis::price, "The market rates Yes the most likely result at 50%, so it wins about half the time at this price."},
        {"the favourite's entry includes the spread", [] {
             Market m = twoWayMarket(0.3, 0.7);
             // The bid belongs to the first outcome. Buying the second costs 1 - 0.28 = 0.72,
             // while the chance in the sentence stays at the price of 70%.
             m.bestBid = 0.28;
             return reportFor(m);
         }, 1, 0.72, Basis::price, "The market rates No the most likely result at 70%, so it wins about 2 times in 3 at this price."},
        {"a news lean against the first outcome calls the second", [] {
             AnalysisReport r = reportFor(twoWayMarket(0.6, 0.4, "Lakers", "Celtics"));
             r.decisions = decisionsWith(0.1, 0.3, 0.6);
             // The step holds the first outcome's chance. It falls from 0.6 to 0.58, so Celtics
             // rises from 40% to 1 - 0.58 = 42% and becomes the side.
             r.fair.steps.push_back({"News evidence (AI decision)", 0.58, false, std::nullopt});
             return r;
         }, 1, 0.4, Basis::news, "The news makes Celtics look more likely than its 40% price: closer to 42%."},
        {"a pick beyond the outcomes is passed over", [] {
             AnalysisReport r = reportFor(twoWayMarket(0.35, 0.65));
             // Index 5 has no outcome in a market of two. The call falls back to the favourite
             // instead of reading past the end or giving up.
             r.pick = pickOf(5, "Ghost", 0.3, 0.5);
             return r;
         }, 1, 0.65, Basis::price, "The market rates No the most likely result at 65%, so it wins about 2 times in 3 at this price."},
        {"a negative pick index is passed over", [] {
             AnalysisReport r = reportFor(twoWayMarket(0.35, 0.65));
             // The index is signed, so the lower end needs its own check besides the upper one.
             r.pick = pickOf(-1, "Ghost", 0.3, 0.5);
             return r;
         }, 1, 0.65, Basis::price, "The market rates No the most likely result at 65%, so it wins about 2 times in 3 at this price."},
        {"a pick on the second outcome", [] {
             AnalysisReport r = reportFor(twoWayMarket(0.65, 0.35));
             // The pick wins over the favourite at 0.65. Its fair value of 0.45 less the entry of
             // 0.36 makes the 9 points.
             r.pick = pickOf(1, "No", 0.36, 0.45);
             return r;
         }, 1, 0.36, Basis::edge, "No is priced about 9 points below its fair value, enough to clear the fee and the spread."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto call = BetCall::of(c.report());
        ASSERT_TRUE(call);
        EXPECT_EQ(call->side, c.side);
        // An entry such as 1 - 0.28 is a computed double, so it is compared with a few units of
        // rounding allowed.
        EXPECT_DOUBLE_EQ(call->entry, c.entry);
        EXPECT_EQ(call->basis, c.basis);
        // The first reason is read by index below, so an empty list has to stop the test here.
        ASSERT_FALSE(call->why.empty());
        EXPECT_EQ(call->why[0], c.firstReason);
    }
}

// Quotes speak for or against the first outcome only. With three outcomes, a quote against Home
// does not say whether Away or Draw gains, so a call on Away uses none of them.
TEST(BetCall, ThreeOutcomeMarket) {
    Market market = twoWayMarket(0.2, 0.5, "Home", "Away");
    market.outcomes.push_back({"Draw", 0.3, std::nullopt});
    AnalysisReport report = reportFor(market);
    report.sources = {source(1, Source::Kind::headline)};
    report.judgement = judgementWith({claim(Stance::supports, 1), claim(Stance::opposes, 1)});
    report.facts = MarketFacts{};
    // The move is the first outcome's. A fall of 5 points for Home is reported as a rise of 5 for
    // Away.
    report.facts->move24h = -0.05;
    const auto call = BetCall::of(report);
    ASSERT_TRUE(call);
    EXPECT_EQ(call->sideName, "Away");
    EXPECT_EQ(call->entry, 0.5) << "the price itself";
    EXPECT_EQ(call->why, (std::vector<std::string>{
                             "The market rates Away the most likely result at 50%, so it wins about half the time at "
                             "this price.",
                             "Its price has risen 5 points in the last day.",
                         }))
        << "no quote reasons; the first outcome's fall counts as a rise for another side";
    EXPECT_EQ(call->risks.size(), 1u) << "no quoted risks";

    // The best price here is 0.005, half a cent, so the entry is raised to 0.01.
    Market tiny = twoWayMarket(0.005, 0.004);
    tiny.outcomes.push_back({"Draw", 0.003, std::nullopt});
    EXPECT_EQ(BetCall::of(reportFor(tiny))->entry, 0.01) << "at least a cent";
}

// Risks that the longer test above does not set off, with the full list given for each row.
TEST(BetCall, OtherRisks) {
    struct Case {
        const char* name;
        std::function<AnalysisReport()> report;
        std::vector<std::string> risks;
    };
    const Case cases[] = {
        {"small payout and thin news", [] {
             Market m = twoWayMarket(0.92, 0.08);
             // The entry is the ask, 0.93, so a win pays 7¢. The 8% chance of losing still comes
             // from the price of 0.92. The plain report has no quotes, which brings the thin news
             // risk.
             m.bestAsk = 0.93;
             return reportFor(m);
         },
         {"It loses about 8% of the time at this price, and then you lose the 93¢ a share you paid.",
          "Little news to go on, so this call rests mostly on the price.",
          "Small payout: you win 7¢ for every 93¢ risked."}},
        {"exactly sixty days is no settle risk", [] {
             AnalysisReport r = withNews(twoWayMarket(0.6, 0.4));
             // The limit itself is not over the limit, so only the losing odds remain.
             r.market.endDate = analysedAt() + 60 * 24h;
             return r;
         },
         {"It loses about 40% of the time at this price, and then you lose the 60¢ a share you paid."}},
        {"an adverse burst", [] {
             AnalysisReport r = withNews(twoWayMarket(0.7, 0.3));
             r.facts = MarketFacts{};
             r.facts->burstFrom = 0.6;
             r.facts->burstTo = 0.7;
             r.facts->burstStart = testing::at("2026-12-13T09:00:00Z");
             r.facts->burstEnd = testing::at("2026-12-13T10:00:00Z");
             r.market.outcomes = {{"Yes", 0.7, std::nullopt}, {"No", 0.3, std::nullopt}};
             // The call is on No, so the quote that supports Yes turns into a risk, and so does
             // the burst that lifted Yes from 60% to 70%.
             r.pick = pickOf(1, "No", 0.31, 0.4);
             return r;
         },
         {"It loses about 60% of the time at this price, and then you lose the 31¢ a share you paid.",
          "Against it: “a quote”",
          "Yes rose from 60% to 70% between 9:00\u202fAM and 10:00\u202fAM on Dec 13. Find out why before you bet."}},
    };
    // The burst risk spells out clock times and a month, which depend on the locale. The pin has
    // to outlive the loop, where the sentences are made.
    testing::PinnedLocale pin;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto call = BetCall::of(c.report());
        ASSERT_TRUE(call);
        EXPECT_EQ(call->risks, c.risks);
    }
}

// A market without outcomes has no side to call. A finished game gives no call either, even with a
// pick that would otherwise be usable.
TEST(BetCall, NoCall) {
    Market none;
    EXPECT_FALSE(BetCall::of(reportFor(none)));
    AnalysisReport finished = reportFor(twoWayMarket(0.97, 0.03));
    finished.facts = MarketFacts{};
    finished.facts->game = MarketFacts::GameState::finished;
    finished.pick = pickOf(0, "Yes", 0.5, 0.6);
    EXPECT_FALSE(BetCall::of(finished));
}

TEST(BetCall, OddsClause) {
    struct Case {
        double p;
        const char* clause;
    };
    // A chance gets a phrase when it lies less than 0.04 from a listed share. The first two rows
    // sit on that limit, where the rounding of doubles decides. The clause brings its own comma,
    // so an empty one leaves the sentence whole.
    const Case cases[] = {
        {0.7, ", so it wins about 2 times in 3 at this price"},  // 0.0399999... from 0.66
        {0.54, ""},                                              // 0.0400000... from 0.5
        {0.77, ", so it wins about 3 times in 4 at this price"},
        {0.5, ", so it wins about half the time at this price"},
        {0.62, ", so it wins about 3 times in 5 at this price"},
        {0.92, ", so it wins about 9 times in 10 at this price"},
        {0.95, ""},
        {0.3, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.p);
        EXPECT_EQ(BetCall::odds(c.p), c.clause);
    }
}

TEST(BetCall, QuoteClipping) {
    struct Case {
        const char* name;
        std::string text;
        std::string clipped;
    };
    // The limit applies after trimming and leaves out the ellipsis, so a clipped quote can have
    // 161 characters. In the last row, é and € take five bytes in UTF-8 but count as two
    // characters: 80 + 2 + 78 = 160.
    const Case cases[] = {
        {"200 characters cut to 160", std::string(200, 'x'), std::string(160, 'x') + "…"},
        {"exactly 160 shown whole", std::string(160, 'x'), std::string(160, 'x')},
        {"blanks at the cut are dropped", std::string(158, 'x') + "   yy", std::string(158, 'x') + "…"},
        {"trimmed first", "\n\t  " + std::string(160, 'x') + "  \n", std::string(160, 'x')},
        {"characters, not bytes", std::string(80, 'x') + std::string("é€") + std::string(100, 'x'),
         std::string(80, 'x') + "é€" + std::string(78, 'x') + "…"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BetCall::clip(c.text, 160), c.clipped);
    }
}

// Raw values outside 0 to 2 give nothing instead of an invalid enum. The enum's own order also
// matters, because low, medium and high are compared with less-than.
TEST(BetCall, ConfidenceAndBasisRawValues) {
    EXPECT_EQ(BetCallInfo::confidenceFromRaw(0), Confidence::low);
    EXPECT_EQ(BetCallInfo::confidenceFromRaw(2), Confidence::high);
    EXPECT_FALSE(BetCallInfo::confidenceFromRaw(3));
    EXPECT_FALSE(BetCallInfo::confidenceFromRaw(-1));
    EXPECT_EQ(BetCallInfo::basisFromRaw(1), Basis::news);
    EXPECT_FALSE(BetCallInfo::basisFromRaw(3));
    EXPECT_STREQ(BetCallInfo::label(Confidence::medium), "Medium");
    EXPECT_LT(Confidence::low, Confidence::medium);
    EXPECT_LT(Confidence::medium, Confidence::high);
}

}  // namespace
}  // namespace ondrika
