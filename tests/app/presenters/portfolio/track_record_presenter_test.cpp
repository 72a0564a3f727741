// The track-record page over the state, and its texts as tables.
#include <limits>

#include <QtCore/QElapsedTimer>

#include "app/presenters/portfolio/signal_grades.h"
#include "app/presenters/portfolio/track_record_presenter.h"
#include "app/support/event_loop_wait.h"
#include "support/time_at.h"
#include "app/state/trading_fixture.h"

namespace ondrika::testing {
namespace {

// A logged analysis of `market` at `price`, graded when `won` is given.
LoggedPrediction analysed(const std::string& id, const std::string& market, TimePoint at, double price,
                          std::optional<bool> won) {
    LoggedPrediction row;
    row.id = id;
    row.createdAt = at;
    row.marketID = market;
    row.question = "Question " + id;
    row.marketPrice = price;
    // An empty `won` leaves the row ungraded: the tests below expect such a row to count as
    // waiting and to stay out of the graded list.
    row.leadWon = won;
    return row;
}

// Puts the presenter on top of the fixture's state. As a member of the derived class, `page` is
// built after the base and destroyed before it, so the state it was given outlives it.
class TrackRecordTest : public TradingState {
protected:
    TrackRecordTest() { page.setState(state.get()); }
    TrackRecordPresenter page;
};

// Covers the page before anything has been logged: the texts that stand in for figures must be
// complete sentences or empty strings.
TEST_F(TrackRecordTest, TheShippedParametersShowTheirFourNotesAndNothingGraded) {
    state->setEngineParams(EngineParams::shipped());
    const QVariantList rows = page.signalRows();
    // An assertion, because the loop below indexes four rows with `at`, which must not run past
    // the end.
    ASSERT_EQ(rows.size(), 4);
    const char* notes[] = {"Global fit did not beat the market out of sample (6,000 markets, 2026-12-03).",
                           "Not yet backtested.",
                           "Not yet backtested; needs logged judgements on markets that later resolved.",
                           "Risk control, not a forecast: always on."};
    const char* tags[] = {"TESTING", "TESTING", "TESTING", "IN USE"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // Both sides are compared as standard strings, so a failure prints readable text.
        EXPECT_EQ(rows.at(i).toMap().value("note").toString().toStdString(), notes[i]);
        EXPECT_EQ(rows.at(i).toMap().value("tag").toString().toStdString(), tags[i]);
    }
    const QVariantList tiles = page.tiles();
    EXPECT_EQ(tiles.at(0).toMap().value("value").toString(), "0");
    EXPECT_EQ(tiles.at(1).toMap().value("value").toString(), "0");
    // The denominator is 3 although there are four rows: three carry TESTING, and the risk
    // control, which is no forecast, is the fourth.
    EXPECT_EQ(tiles.at(2).toMap().value("value").toString(), "0 of 3");
    EXPECT_TRUE(page.showInvitation());
    EXPECT_EQ(page.checkTitle(), "Run the check");
    EXPECT_EQ(page.summary(), "None of your analyses is waiting for its market to resolve. Each one is graded "
                              "automatically, right here.");
    EXPECT_TRUE(page.graded().isEmpty());
    EXPECT_EQ(page.picksLine(), "");
}

// 2,500 rows split at 1,200: the first part is graded, alternating won and lost, and the remaining
// 1,300 wait. Both counts pass 1,000, so each tile has to show its thousands separator.
TEST_F(TrackRecordTest, TheTilesGroupTheirCounts) {
    std::vector<LoggedPrediction> log;
    for (int i = 0; i < 2500; ++i) {
        const std::string id = std::to_string(i);
        // Each row gets its own market, because the record counts a market once however often it
        // was analysed. The price of 0.5 stays clear of the extreme prices that are left out of
        // the count. The conditional needs `std::optional<bool>` spelled out, since a plain bool
        // and `std::nullopt` share no common type.
        log.push_back(analysed(id, "polymarket:" + id, at("2026-11-01T00:00:00Z"), 0.5,
                               i < 1200 ? std::optional<bool>(i % 2 == 0) : std::nullopt));
    }
    state->setPredictionLog(log);
    const QVariantList tiles = page.tiles();
    EXPECT_EQ(tiles.at(0).toMap().value("value").toString(), "1,200");
    EXPECT_EQ(tiles.at(1).toMap().value("value").toString(), "1,300");
}

TEST_F(TrackRecordTest, TheButtonsWaitForGradingAndForACheckToEnd) {
    EXPECT_TRUE(page.canCheckResolved());
    // What the button allowed at each turn of the grading flag.
    std::vector<std::pair<bool, bool>> seen;
    // The slot asks the page from inside the signal, so each pair holds what the button allowed at
    // the very moment the flag turned, not after the pass was over.
    QObject::connect(state.get(), &AppState::gradingChanged,
                     [&] { seen.emplace_back(state->grading(), page.canCheckResolved()); });
    // One ungraded row goes into the log before the button is pressed, so there is something to
    // grade.
    state->setPredictionLog({analysed("a", "polymarket:1", at("2026-11-01T00:00:00Z"), 0.5, std::nullopt)});
    page.checkResolved();
    // Limits the wait to 20 seconds. If grading never ended, the loop would still stop, and the
    // size check after it would fail for want of a second turn.
    QElapsedTimer waited;
    waited.start();
    while (state->grading() && waited.elapsed() < 20000) testing::awaitEvents();
    // A whole pass turns the flag twice, on and then off. This has to be an assertion, since
    // `front` and `back` on an empty vector are undefined.
    ASSERT_GE(seen.size(), 2u) << "a pass ran";
    EXPECT_EQ(seen.front(), std::make_pair(true, false)) << "disabled while grading";
    EXPECT_EQ(seen.back(), std::make_pair(false, true));

    // Progress is set by hand, so the page looks as it does during a check without one running.
    state->setBacktestProgress(std::pair<std::string, double>{"Reading price histories", 0.4});
    EXPECT_TRUE(page.checking());
    EXPECT_FALSE(page.showInvitation()) << "the progress panel stands alone";
    EXPECT_EQ(page.checkStage(), "Reading price histories");
    // Pressing the button again during a check must leave the running stage alone. A second check
    // would replace the stage text, which the next line compares.
    page.runCheck();
    EXPECT_EQ(state->backtestProgress()->first, "Reading price histories") << "no second check";
    Backtest::Result judged;
    // 1,800 test samples with a finite market error count as a judged result, so the button's
    // title changes to offer another run and it stops being prominent.
    judged.testSamples = 1800;
    judged.marketBrier = 0.2;
    state->setBacktest(judged);
    EXPECT_EQ(page.checkTitle(), "Run again");
    EXPECT_FALSE(page.checkProminent());
    // Clears the hand-set progress, so the state no longer reports a check when the test ends.
    state->setBacktestProgress(std::nullopt);
}

TEST_F(TrackRecordTest, TheSummaryFollowsTheGradedCountAndTheErrors) {
    struct Case {
        const char* name;
        std::int64_t resolved;
        double market;
        double engine;
        const char* text;
    };
    // The cases sit on both sides of two limits. Nine graded markets are too few for a comparison
    // and ten are enough. At ten, errors of 0.2 and 0.2009 differ by 0.0009 and read as matched,
    // while 0.2 and 0.21 differ by 0.01 and are printed to three decimals. The first case checks
    // the singular and the last the thousands separator.
    const Case cases[] = {
        {"one", 1, 0.2, 0.2,
         "1 market graded, 3 waiting. That's too few to say whether Ondrika beats the price: it needs at least 10."},
        {"nine", 9, 0.2, 0.2,
         "9 markets graded, 3 waiting. That's too few to say whether Ondrika beats the price: it needs at least 10."},
        {"ten, matched", 10, 0.2, 0.2009,
         "10 markets graded, 3 waiting. Ondrika matched the price: no signal was strong enough to move it."},
        {"ten, apart", 10, 0.2, 0.21,
         "10 markets graded, 3 waiting. Average error (lower is better): the price 0.200, Ondrika 0.210."},
        {"thousands", 4000, 0.2, 0.21,
         "4,000 markets graded, 3 waiting. Average error (lower is better): the price 0.200, Ondrika 0.210."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TrackRecord record;
        record.resolved = c.resolved;
        record.pending = 3;
        record.marketBrier = c.market;
        record.engineBrier = c.engine;
        EXPECT_EQ(TrackRecordText::summary(record), c.text);
    }
    // Before any market resolves, the count of analyses waiting agrees with its verb.
    const std::pair<std::int64_t, const char*> waiting[] = {
        {1, "1 of your analyses is waiting for its market to resolve. It's graded automatically, right here."},
        {1234, "1,234 of your analyses are waiting for their markets to resolve. Each one is graded automatically, "
               "right here."},
    };
    for (const auto& [pending, text] : waiting) {
        TrackRecord record;
        // The resolved count keeps its default here, which selects the sentence about waiting
        // analyses. Singular and plural differ in the verb, in "market" and in the closing
        // sentence, so 1 and 1,234 each need the full text.
        record.pending = pending;
        EXPECT_EQ(TrackRecordText::summary(record), text);
    }
    // Graded markets alone give no picks line: with four resolved and no picks the function
    // returns nothing, which keeps an average over zero picks off the page.
    TrackRecord picks;
    picks.resolved = 4;
    EXPECT_EQ(TrackRecordText::picksLine(picks), std::nullopt) << "no picks";
    picks.picks = 2;
    picks.pickWins = 0;
    // The return is a fraction of the stake, so -1 is a total loss and reads as 100% with a true
    // minus sign (U+2212), not a hyphen.
    picks.pickROI = -1;
    EXPECT_EQ(TrackRecordText::picksLine(picks), "Picks: 2 settled, 0 won, \u2212100% average return per $1.");
    // 0.123 is 12.3%, shown as a whole percent with an explicit plus sign.
    picks.pickROI = 0.123;
    EXPECT_EQ(TrackRecordText::picksLine(picks), "Picks: 2 settled, 0 won, +12% average return per $1.");
    picks.picks = 1234;
    picks.pickWins = 1001;
    EXPECT_EQ(TrackRecordText::picksLine(picks), "Picks: 1,234 settled, 1,001 won, +12% average return per $1.");
}

TEST_F(TrackRecordTest, TheResultReadsTrustedOrNotWithAGuardedPercent) {
    struct Case {
        const char* name;
        bool validated;
        bool grouped;
        double improvement;
        double marketBrier;
        const char* headline;
        const char* explanation;
    };
    // The percentage is the size of the improvement divided by the market's error: 0.01 / 0.2 is
    // 5.0%, 0.002 / 0.2 is 1.0% and 0.004 / 0.2 is 2.0%. With a market error of 0 that division
    // has no value, so the text must fall back to 0.0%. An improvement of exactly 0 takes the
    // "worse" wording, because "better" needs a positive one.
    const Case cases[] = {
        {"validated", true, false, 0.01, 0.2, "The engine beats the market's own prices.",
         "On 1,800 price points I'd never seen, my estimates were 5.0% more accurate than the market's."},
        {"grouped only", false, true, -0.002, 0.2, "The engine beats the market's own prices.",
         "On 1,800 price points I'd never seen, my estimates were 1.0% more accurate than the market's."},
        {"better, not reliably", false, false, 0.004, 0.2, "The market's prices held up. I trust them.",
         "On 1,800 price points I'd never seen, adjusting prices made them 2.0% better, but not reliably. So I don't "
         "adjust them. When I say a price is fair, this is why."},
        {"no change", false, false, 0, 0.2, "The market's prices held up. I trust them.",
         "On 1,800 price points I'd never seen, adjusting prices made them 0.0% worse. So I don't adjust them. When I "
         "say a price is fair, this is why."},
        {"a market error of 0", false, false, 0, 0, "The market's prices held up. I trust them.",
         "On 1,800 price points I'd never seen, adjusting prices made them 0.0% worse. So I don't adjust them. When I "
         "say a price is fair, this is why."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Backtest::Result result;
        result.testSamples = 1800;
        result.validated = c.validated;
        // Either flag is enough for the winning headline. The "grouped only" case has this one
        // alone, with a negative improvement, and its text still shows the figure without a sign.
        result.groupedValidated = c.grouped;
        result.improvement = c.improvement;
        result.marketBrier = c.marketBrier;
        EXPECT_EQ(TrackRecordText::headline(result), c.headline);
        EXPECT_EQ(TrackRecordText::explanation(result), c.explanation);
    }

    // The locale is passed in, so the expected text doesn't depend on the machine's own. In en_US
    // the time is followed by a narrow no-break space (U+202F) before PM, which looks like an
    // ordinary space but doesn't compare equal to one.
    Backtest::Result result;
    result.markets = 6000;
    result.samples = 61234;
    result.ranAt = at("2026-12-03T14:05:00Z");
    EXPECT_EQ(TrackRecordText::statsLine(result, "en_US"),
              "6,000 resolved markets  ·  61,234 price points  ·  checked Dec 3, 2026, 2:05\u202fPM");

    // The label uses the two bounds alone, joined by an en dash with a single percent sign at the
    // end. The zero count and averages have no effect on it.
    EXPECT_EQ(TrackRecordText::rangeLabel({.low = 0.1, .high = 0.25, .count = 0, .avgPrice = 0, .yesRate = 0}), "10–25%");
    EXPECT_EQ(TrackRecordText::rangeLabel({.low = 0.9, .high = 0.98, .count = 0, .avgPrice = 0, .yesRate = 0}), "90–98%");
    // Halves round up here: 12.5% becomes 13% and 0.5% becomes 1%. The wallet panel's change chip
    // rounds differently, taking 12.5 to 12, so the two can't share a formatter unchanged.
    EXPECT_EQ(TrackRecordText::happened(0.125), "it happened 13%");
    EXPECT_EQ(TrackRecordText::happened(0.005), "it happened 1%");
}

TEST_F(TrackRecordTest, AStoredRunThatCouldNotJudgeShowsNoVerdictAndNoFigure) {
    // What a run over empty price histories stored: no test samples, so no Brier figure at all.
    Backtest::Result empty;
    empty.markets = 1;
    // NaN compares false with every number, so a test such as "error at most zero" would let it
    // through. The page has to recognise it in its own right.
    empty.marketBrier = std::numeric_limits<double>::quiet_NaN();
    empty.engineBrier = std::numeric_limits<double>::quiet_NaN();
    empty.improvement = std::numeric_limits<double>::quiet_NaN();
    empty.ranAt = at("2026-12-03T14:05:00Z");
    // The second case has finite figures but only 12 test samples. It shows that a readable error
    // isn't enough for a verdict: the sample must also be large enough.
    Backtest::Result few = empty;
    few.testSamples = 12;
    few.marketBrier = 0.2;
    few.engineBrier = 0.2;
    few.improvement = 0;
    for (const Backtest::Result& stored : {empty, few}) {
        SCOPED_TRACE(stored.testSamples);
        state->setBacktest(stored);
        // A stored run that can't judge must look the same as no run at all: the invitation
        // returns, each text is empty, and the button offers a first check, not another one.
        EXPECT_FALSE(page.hasResult());
        EXPECT_TRUE(page.showInvitation());
        EXPECT_EQ(page.headline(), QString());
        EXPECT_EQ(page.explanation(), QString());
        EXPECT_EQ(page.statsLine(), QString());
        EXPECT_TRUE(page.buckets().isEmpty());
        EXPECT_EQ(page.checkTitle(), QStringLiteral("Run the check"));
        // Calls the text function directly, past the page's own check, because it must not print
        // "nan" even for a result the page would have hidden.
        EXPECT_EQ(TrackRecordText::explanation(stored).find("nan"), std::string::npos);
    }
}

// The log covers 25 graded markets a day apart plus one at an extreme price, so 26 could be listed
// and the limit of 20 has to cut. From the newest, the rows are "extreme" on day 35, "m3-later" on
// day 30, then m24 down to m7.
TEST_F(TrackRecordTest, TheGradedListKeepsEachMarketsLatestNewestFirstAndAtMostTwenty) {
    const TimePoint start = at("2026-10-01T00:00:00Z");
    std::vector<LoggedPrediction> log;
    for (int i = 0; i < 25; ++i) {
        log.push_back(analysed("m" + std::to_string(i), "polymarket:" + std::to_string(i),
                               start + std::chrono::hours(24 * i), 0.5, i % 2 == 0));
    }
    // The same market twice: the later analysis stays; a pending row is never listed.
    log.push_back(analysed("m3-later", "polymarket:3", start + std::chrono::hours(24 * 30), 0.6, true));
    // This is the newest row of all, on day 40. If waiting rows were listed it would come first
    // and push "extreme" out of row 0.
    log.push_back(analysed("pending", "polymarket:99", start + std::chrono::hours(24 * 40), 0.5, std::nullopt));
    // Graded, but analysed at 0.995: listed, not counted.
    log.push_back(analysed("extreme", "polymarket:100", start + std::chrono::hours(24 * 35), 0.995, true));
    state->setPredictionLog(log);

    const QVariantList rows = page.graded();
    ASSERT_EQ(rows.size(), 20);
    EXPECT_EQ(rows.at(0).toMap().value("question").toString(), "Question extreme");
    EXPECT_EQ(rows.at(1).toMap().value("question").toString(), "Question m3-later");
    EXPECT_EQ(rows.at(1).toMap().value("price").toString(), "Yes was 60% when analysed");
    EXPECT_EQ(rows.at(1).toMap().value("resolved").toString(), "Resolved Yes");
    EXPECT_EQ(rows.at(2).toMap().value("question").toString(), "Question m24");
    for (const QVariant& row : rows) EXPECT_NE(row.toMap().value("question").toString(), "Question m3");
    // The 25 are markets 0 to 24, with market 3 counted once despite its two analyses. The waiting
    // row adds nothing either.
    EXPECT_EQ(page.record().resolved, 25) << "the 0.995 market is not counted";

    // Equal instants: the row earlier in the log stays.
    const auto tie = TrackRecordText::gradedList({analysed("first", "polymarket:7", start, 0.5, true),
                                                  analysed("second", "polymarket:7", start, 0.5, false)});
    ASSERT_EQ(tie.size(), 1u);
    EXPECT_EQ(tie[0].id, "first");
}

TEST_F(TrackRecordTest, TheRecordIsComputedOncePerChangeOfTheLog) {
    // The starting count is read after the fixture has attached the state, so whatever was
    // computed during setup doesn't matter and only the difference is tested.
    const int before = page.computations();
    for (int i = 0; i < 5; ++i) {
        (void)page.tiles();
        (void)page.summary();
        (void)page.trials();
    }
    // Fifteen reads through three different methods must all be served by the record already
    // computed.
    EXPECT_EQ(page.computations(), before);
    state->setPredictionLog({analysed("a", "polymarket:1", at("2026-11-01T00:00:00Z"), 0.5, true)});
    // The count has gone up by exactly one although no tile, summary or trial was read since the
    // log was set.
    EXPECT_EQ(page.computations(), before + 1);
}

// Needs no fixture: the grade texts are worked out from the values of a `SignalGrade` alone.
TEST(SignalGrades, ChipBarAndCaptionFollowTheCountTheBoundAndTheErrors) {
    struct Case {
        std::int64_t n;
        // Has to be above zero for "Proven", and has no say until 50 are graded.
        double lowerBound;
        double market;
        double signal;
        const char* chip;
        const char* fill;
        // The filled share of the bar, from 0 to 1.
        double bar;
        // Empty when nothing is graded, as there is no error to compare yet.
        std::optional<std::string> caption;
    };
    // The bar is the count over 50, held at 1: 1 gives 0.02, 49 gives 0.98 and 300 still gives 1.
    // At 49 even a bound of 0.5 shows only the count; at 50 a bound of 0 fails and 0.0001 passes.
    // The caption follows the two errors instead: 0.0009 apart is a tie, 0.0011 apart names the
    // closer one. So "Proven" can stand beside "tied".
    const Case cases[] = {
        {0, 0, 0, 0, "0 of 50 graded", "paper", 0, std::nullopt},
        {1, 0, 0.2, 0.2, "1 of 50 graded", "paper", 0.02, "So far it's tied with the price."},
        {49, 0.5, 0.2, 0.2, "49 of 50 graded", "paper", 0.98, "So far it's tied with the price."},
        {50, 0, 0.2, 0.2, "Not beating the market", "pink", 1, "So far it's tied with the price."},
        {50, 0.0001, 0.2, 0.2, "Proven", "accent", 1, "So far it's tied with the price."},
        {300, 0.0001, 0.2, 0.2, "Proven", "accent", 1, "So far it's tied with the price."},
        {300, -0.1, 0.2, 0.2, "Not beating the market", "pink", 1, "So far it's tied with the price."},
        {60, 0.01, 0.2009, 0.2, "Proven", "accent", 1, "So far it's tied with the price."},
        {60, 0.01, 0.2011, 0.2, "Proven", "accent", 1,
         "So far it's been closer to the outcome than the price (average error 0.200 vs the price's 0.201)."},
        {60, -0.01, 0.2, 0.2011, "Not beating the market", "pink", 1,
         "So far the price has been closer to the outcome (average error 0.200 vs this signal's 0.201)."},
    };
    for (const auto& c : cases) {
        // The cases have no names, so the trace is put together from the numbers that tell them
        // apart.
        SCOPED_TRACE(::testing::Message() << c.n << " " << c.lowerBound << " " << c.market - c.signal);
        SignalGrade grade;
        grade.n = c.n;
        grade.lowerBound = c.lowerBound;
        grade.marketBrier = c.market;
        grade.signalBrier = c.signal;
        // The parentheses around the braced value are needed: the preprocessor would otherwise
        // split the macro's arguments at the comma inside the braces.
        EXPECT_EQ(SignalGrades::chip(grade), (SignalGrades::Chip{c.chip, c.fill}));
        // Allows for the last bits of the division, which an exact comparison of 0.98 might trip
        // over.
        EXPECT_DOUBLE_EQ(SignalGrades::bar(grade), c.bar);
        EXPECT_EQ(SignalGrades::caption(grade), c.caption);
    }
}

}  // namespace
}  // namespace ondrika::testing
