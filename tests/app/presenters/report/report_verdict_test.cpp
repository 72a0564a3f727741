// The top of a report: the lead outcome, the verdict card's colour and payoff line, the brief, the
// graded-picks record line and the fact lines.
#include <gtest/gtest.h>

#include "app/presenters/report/report_verdict.h"
#include "app/state/report_samples.h"

namespace ondrika::testing {
namespace {

using AnswerView::WeekMove;

// Searching backwards from position 0 can match only at position 0, so this is a prefix test. An
// empty list gives false, and an empty `start` matches the first line there is.
bool hasLineStarting(const std::vector<AnswerView::FactLine>& lines, const std::string& start) {
    for (const auto& line : lines) {
        if (line.text.rfind(start, 0) == 0) return true;
    }
    return false;
}

// The strike, volatility and rough chance are left as SpotPrice sets them. Each test fills in what
// its sentence needs, so a clause in the expected text can be traced to a field set in that test.
// The time shows as 11:58 AM in those texts, the same hour as in this UTC stamp.
SpotPrice bitcoinAtHundredThousand() {
    SpotPrice spot;
    spot.name = "Bitcoin";
    spot.price = 100000;
    spot.source = "Binance";
    spot.at = at("2026-12-01T11:58:00Z");
    return spot;
}

TEST(Verdict, TheLeadIsThePickElseTheCallElseTheFirstAndBadIndexesReadYesAndZero) {
    AnalysisReport picked = sampleReport();
    picked.pick = EdgeEngine::Pick{1, "No", 0.42, 0.5, 0.08, 0.2, 0.1, 50};
    BetCall call;
    call.side = 0;
    call.sideName = "Yes";
    // Only the outcomes go and the fair values stay, so the two fallbacks show apart: the name
    // reads "Yes" and the price 0, while the fair value is still 0.6.
    AnalysisReport noOutcomes = sampleReport();
    noOutcomes.market.outcomes.clear();
    // With the fair list empty the lead's fair value falls back on the outcome's price, 0.6. That
    // differs from the missing outcome below, where there is no price to fall back on and both
    // read 0.
    AnalysisReport noFair = sampleReport();
    noFair.fair.probabilities.clear();
    AnalysisReport outside = sampleReport();
    // Index 5 is past the end of both lists. The lead keeps the 5 but not the pick's own name: it
    // reads "Yes", not "Maybe".
    outside.pick = EdgeEngine::Pick{5, "Maybe", 0.42, 0.5, 0.08, 0.2, 0.1, 50};

    struct Case {
        const char* name;
        AnalysisReport report;
        std::optional<BetCall> call;
        AnswerView::Lead lead;
    };
    const Case cases[] = {
        {"the pick's outcome", picked, call, {1, "No", 0.4, 0.4}},
        {"the call's side without a pick", sampleReport(), call, {0, "Yes", 0.6, 0.6}},
        {"no outcomes", noOutcomes, std::nullopt, {0, "Yes", 0, 0.6}},
        {"no fair values: the price", noFair, std::nullopt, {0, "Yes", 0.6, 0.6}},
        {"a pick outside the outcomes", outside, std::nullopt, {5, "Yes", 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AnswerView::lead(c.report, c.call), c.lead);
    }
}

// The order of the checks is what counts: the two warning kinds come first, then the call's
// confidence, then the verdict's kind. A fair verdict is lilac with a medium call and lavender
// with none, and thin evidence turns from paper to mint under a high call.
TEST(Verdict, TheCardIsTintedByConfidenceUnlessTheVerdictIsATrapOrTooCostly) {
    using K = Verdict::Kind;
    using C = BetCall::Confidence;
    struct Case {
        const char* name;
        K kind;
        std::optional<C> confidence;
        ReportTint tint;
    };
    const Case cases[] = {
        {"too costly beats high confidence", K::tooCostly, C::high, ReportTint::yellow},
        {"a rules trap beats high confidence", K::rulesTrap, C::high, ReportTint::pink},
        {"low confidence", K::buy, C::low, ReportTint::paper},
        {"medium confidence", K::fair, C::medium, ReportTint::lilac},
        {"high confidence", K::thinEvidence, C::high, ReportTint::mint},
        {"buy without a call", K::buy, std::nullopt, ReportTint::mint},
        {"news leans", K::newsLeans, std::nullopt, ReportTint::lilac},
        {"thin evidence", K::thinEvidence, std::nullopt, ReportTint::paper},
        {"fair", K::fair, std::nullopt, ReportTint::lavender},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AnswerView::verdictTint(c.kind, c.confidence), c.tint);
    }
    // The name is a C string, so its characters are compared; EXPECT_EQ would compare two
    // pointers.
    EXPECT_STREQ(tintName(ReportTint::yellow), "pastel.yellow");
}

TEST(Verdict, ThePayoffLineGivesTheEntryInCentsAndTheGainOnTheStake) {
    // A share bought at 0.25 pays 1, so the gain is 1 / 0.25 - 1 = 3, written as +300%.
    EXPECT_EQ(AnswerView::payoffLine(0.25), "at 25¢ a share · pays $1 if it wins · +300% on your stake");
    // An entry of 0 has no stake to divide by, so the gain is given as 0% and not as infinity.
    EXPECT_EQ(AnswerView::payoffLine(0), "at 0¢ a share · pays $1 if it wins · +0% on your stake");
}

// Both forms share their opening disclaimer, and the number of graded calls picks the ending. A
// default record has none, so it gets the invitation and no "0 of 0".
TEST(Verdict, TheRecordLineInvitesGradingUntilACallIsGradedThenGivesTheRecord) {
    TrackRecord none;
    EXPECT_EQ(AnswerView::callRecordLine(none),
              "Ondrika's pick is an AI call, not a guarantee. Not financial advice. Every pick is graded when its "
              "market settles: your record shows in Track record.");
    TrackRecord graded;
    graded.calls = 3;
    graded.callWins = 2;
    // The return is a fraction for each dollar staked, rounded to a whole percent: 0.123 reads
    // +12%.
    graded.callROI = 0.123;
    EXPECT_EQ(AnswerView::callRecordLine(graded),
              "Ondrika's pick is an AI call, not a guarantee. Not financial advice. Picks graded so far on this "
              "computer: 2 of 3 won (+12% per $1 staked).");
    // Large counts check the thousands separators, and the loss checks the sign: the text has the
    // true minus U+2212, which a plain hyphen would not match.
    graded.calls = 4000;
    graded.callWins = 1999;
    graded.callROI = -0.29;
    EXPECT_EQ(AnswerView::callRecordLine(graded),
              "Ondrika's pick is an AI call, not a guarantee. Not financial advice. Picks graded so far on this "
              "computer: 1,999 of 4,000 won (\u221229% per $1 staked).");
}

TEST(Verdict, TheBriefIsTheFirstTwoSentencesAndTheCardShowsItOnlyWithoutNewsClaims) {
    AnalysisReport report = sampleReport();
    report.sources = sampleSources();
    report.judgement = AIJudgement{};
    report.judgement->summary = "Snow is forecast.";
    // This claim cites source 2, which counts as news, so the card leaves the brief to the
    // evidence section while `brief` itself still returns it.
    report.judgement->claims = {sampleClaim(AIJudgement::Stance::supports, 2)};
    EXPECT_EQ(AnswerView::brief(report), "Snow is forecast.");
    EXPECT_EQ(AnswerView::cardBrief(report), "") << "the evidence section shows it instead";

    report.judgement->claims = {sampleClaim(AIJudgement::Stance::supports, 1)};  // cites only the rules
    // The messy spacing tests the clean-up as well as the cut: the ends are trimmed, the double
    // space becomes one, and the third sentence, after the line break, is dropped.
    report.judgement->summary = "  Snow is forecast.  Roads may close.\n Flights too. ";
    EXPECT_EQ(AnswerView::cardBrief(report), "Snow is forecast. Roads may close.");

    report.judgement->summary = "";
    EXPECT_EQ(AnswerView::brief(report), "");
    // An empty summary and no judgement at all must read the same, so callers need not tell the
    // two apart.
    report.judgement.reset();
    EXPECT_EQ(AnswerView::brief(report), "");
}

// The threshold applies to the size of the move, so a fall counts as much as a rise: 0.099 gives
// no line, -0.1 gives one. The second number of the move is the price it started from, shown here
// as 70%.
TEST(Verdict, TheSevenDayLineNeedsAMoveOfTenPoints) {
    const AnalysisReport report = sampleReport();
    const TimePoint weekAgo = at("2026-11-24T12:00:00Z");
    EXPECT_TRUE(AnswerView::factLines(report, WeekMove{0.099, 0.5, weekAgo}, "Yes", "en_US").empty());
    EXPECT_TRUE(AnswerView::factLines(report, std::nullopt, "Yes", "en_US").empty());
    const auto down = AnswerView::factLines(report, WeekMove{-0.1, 0.7, weekAgo}, "Yes", "en_US");
    ASSERT_EQ(down.size(), 1u);
    // The icon is the same for a fall, so only the signed number in the text tells the direction.
    EXPECT_EQ(down[0].icon, "chart.line.uptrend.xyaxis");
    EXPECT_EQ(down[0].text, "Yes has moved \u221210 points in the last 7 days (from 70% on Nov 24).");
    // 0.6 - 0.5 lands a hair below 0.1 in binary and still counts.
    EXPECT_EQ(AnswerView::factLines(report, WeekMove{0.6 - 0.5, 0.5, weekAgo}, "Yes", "en_US").size(), 1u);
}

TEST(Verdict, TheSpotLineGivesTheDistanceToTheLineUnlessThePriceIsZero) {
    AnalysisReport report = sampleReport();
    report.facts = MarketFacts{};
    SpotPrice spot = bitcoinAtHundredThousand();
    // The line lies 2,000 under a price of 100,000, which gives the "2.0% below" at the end of the
    // sentence.
    spot.strike = 98000;
    report.facts->spot = spot;
    auto lines = AnswerView::factLines(report, std::nullopt, "Yes", "en_US");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].icon, "bitcoinsign.circle");
    // The time has a narrow no-break space, U+202F, before AM. An ordinary space there would look
    // the same and fail the comparison.
    EXPECT_EQ(lines[0].text,
              "Bitcoin was at $100,000 when analysed (Binance, 11:58\u202fAM). The market's line is $98,000, 2.0% below.");

    // The report holds its own copy of the spot, so the change is made there and not on the local
    // one. At a price of 0 the distance has no base, and the sentence ends after the line's value.
    report.facts->spot->price = 0;
    // The exchange wanted by the rules now differs from the one that answered, which adds the
    // sentence about the substitute.
    report.facts->spot->wanted = "Coinbase";
    lines = AnswerView::factLines(report, std::nullopt, "Yes", "en_US");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "Bitcoin was at $0.00 when analysed (Binance, 11:58\u202fAM). The rules settle on Coinbase, "
                             "which didn't answer, so this is Binance's price. The market's line is $98,000.");
}

TEST(Verdict, TheRoughGuideFollowsTheSpotLineAndSaysHowFarItIsFromThePrice) {
    AnalysisReport report = sampleReport();
    report.market.endDate = at("2026-12-31T17:00:00Z");
    report.facts = MarketFacts{};
    SpotPrice spot = bitcoinAtHundredThousand();
    spot.strike = 110000;
    spot.volatility = 0.52;
    spot.roughYes = 0.55;
    // The kind chooses the wording: "touch" gives "touches ... by" the end date, and "close" below
    // gives "is past ... at" it.
    spot.roughKind = "touch";
    report.facts->spot = spot;
    const auto near = AnswerView::factLines(report, std::nullopt, "Yes", "en_US");
    ASSERT_EQ(near.size(), 2u);
    EXPECT_EQ(near[1].icon, "waveform.path.ecg");
    EXPECT_EQ(near[1].text,
              "Rough guide from past swings: about 55% that Bitcoin touches $110,000 by Dec 31, 5:00\u202fPM, if it "
              "keeps moving as much as it has over the last 7 days (52% a year). The market says 60%. It's only a "
              "rough guide, and it isn't used in the price.");
    // The ending depends on the gap to the market's 60%. At 55% the gap is 5 points and the guide
    // is only called rough; at 30% it is 30 points, and the text adds that this is no reason to
    // disagree with the price.
    report.facts->spot->roughYes = 0.3;
    report.facts->spot->roughKind = "close";
    report.facts->spot->volatilityDays = 30;
    const auto far = AnswerView::factLines(report, std::nullopt, "Yes", "en_US");
    ASSERT_EQ(far.size(), 2u);
    EXPECT_NE(far[1].text.find("that Bitcoin is past $110,000 at Dec 31"), std::string::npos);
    EXPECT_NE(far[1].text.find("over the last 30 days"), std::string::npos);
    EXPECT_NE(far[1].text.find("so it's only a rough guide, not a reason to disagree with the price."), std::string::npos);
    // The guide speaks of a date, so without an end date it is left out and the spot line stands
    // alone.
    report.market.endDate.reset();
    EXPECT_EQ(AnswerView::factLines(report, std::nullopt, "Yes", "en_US").size(), 1u);
}

TEST(Verdict, OneOutcomeOfAnExclusiveSetIsSaidOnlyOffKalshi) {
    AnalysisReport report = sampleReport();
    report.market.eventTitle = "Lisbon weather";
    report.market.groupLabel = "Snow";
    report.market.exclusive = true;
    const auto lines = AnswerView::factLines(report, std::nullopt, "Yes", "en_US");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].icon, "scope");
    EXPECT_EQ(lines[0].text, "This is one outcome of “Lisbon weather”: Snow. The other outcomes are separate markets "
                             "with their own prices.");
    report.market.venue = Venue::kalshi;
    // Only this sentence is looked for, so another fact line on a Kalshi report would not fail the
    // check.
    EXPECT_FALSE(hasLineStarting(AnswerView::factLines(report, std::nullopt, "Yes", "en_US"), "This is one outcome"));
    // The venue is set back first, so that the empty result below can come only from the cleared
    // flag.
    report.market.venue = Venue::polymarket;
    report.market.exclusive = false;
    EXPECT_TRUE(AnswerView::factLines(report, std::nullopt, "Yes", "en_US").empty());
}

}  // namespace
}  // namespace ondrika::testing
