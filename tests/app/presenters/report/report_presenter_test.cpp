// The report's presenter over a real state on the fake world: the buttons call the state's
// operations, the toast runs on the state's timer, a report is worked out once however often it is
// shown, and the lead outcome's price history reaches the chart.
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include <QtCore/QElapsedTimer>
#include <QtCore/QVariant>

#include "app/presenters/report/report_presenter.h"
#include "app/support/event_loop_wait.h"
#include "app/state/report_samples.h"
#include "app/state/trading_fixture.h"

namespace ondrika::testing {
namespace {

// Drives a ReportPresenter as its view would: a test builds a report, hands it over with show(),
// then presses buttons or sets inputs and reads back the variant maps the presenter offers.
// Effects outside the presenter are checked on what the fixture inherits: the state's ledger and
// buy panel, the pages opened and a timer moved by hand. The toast tests depend on that timer,
// since time passes for them only through advance(). Tests that compare several presenters build
// their own and give them the same state.
class ReportActions : public TradingState {
protected:
    // A Kalshi report reads no price history, so nothing is left running when a test ends.
    static AnalysisReport kalshiReport() {
        AnalysisReport report = sampleReport();
        // Only the venue and its ID change, so the outcomes, prices and rules stay those of the
        // Polymarket sample.
        report.market.venue = Venue::kalshi;
        report.market.venueID = "KXSNOW-26DEC01";
        return report;
    }
    // Takes the report by value, so the caller's copy keeps its old pick and stake.
    static AnalysisReport withPick(AnalysisReport report, std::optional<double> stake) {
        // The first two values are the outcome's index and name, which have to agree with the
        // market's outcomes unless a test wants a broken pick. The fifth is the fourth less the
        // third, here 0.7 - 0.6 = 0.1, and the other picks in these tests keep to that.
        report.pick = EdgeEngine::Pick{0, "Yes", 0.6, 0.7, 0.1, 0.16, 0.1, 50};
        report.suggestedStake = stake;
        return report;
    }
    void show(const AnalysisReport& report) {
        // The state goes in before the report, the same order the tests with their own presenters
        // use.
        presenter.setState(state.get());
        presenter.setReport(QVariant::fromValue(report));
    }
    // Waits for a history read to end, so the state outlives the worker reading it.
    void settleHistory() {
        QElapsedTimer waited;
        waited.start();
        // elapsed() counts milliseconds, so a read that never ends fails the check below after
        // about 30 seconds instead of hanging the run.
        while (presenter.historyLoading() && waited.elapsed() < 30000) {
            testing::awaitEvents();
        }
        // A fatal assertion in a helper returns from the helper only; the calling test is marked
        // failed but carries on.
        ASSERT_FALSE(presenter.historyLoading());
    }
    QStringList buttonKinds() const {
        QStringList kinds;
        // A missing "buttons" entry turns into an empty list, so the caller sees a failed
        // comparison and not a crash. The kinds keep the order of the buttons, which makes that
        // order part of what is tested.
        for (const auto& button : presenter.actions().value("buttons").toList()) {
            kinds << button.toMap().value("kind").toString();
        }
        return kinds;
    }

    // C++ destroys a derived class's members before those of its base, so the presenter goes
    // before the members of TradingState.
    ReportPresenter presenter;
};

TEST_F(ReportActions, APracticeTradeLandsInTheLedgerAndSaysSoForTwoAndAHalfSeconds) {
    show(withPick(kalshiReport(), 25));
    presenter.press("paper");
    // Fatal, because the next line indexes the first position.
    ASSERT_EQ(state->ledger().positions.size(), 1u);
    EXPECT_EQ(state->ledger().positions[0].outcomeName, "Yes");
    EXPECT_EQ(presenter.toast(), "Added to your portfolio");
    EXPECT_EQ(presenter.toastTint(), "positive");
    // The toast is checked on both sides of its limit: it still shows at 2.4 seconds, and the
    // further 0.1 brings the total to 2.5, when it is gone.
    harness.timer->advance(Seconds(2.4));
    EXPECT_EQ(presenter.toast(), "Added to your portfolio");
    harness.timer->advance(Seconds(0.1));
    EXPECT_EQ(presenter.toast(), "");
}

TEST_F(ReportActions, AFailingPracticeTradeShowsItsErrorInTheCautionColour) {
    show(withPick(kalshiReport(), 5000));  // more than the practice account holds
    presenter.press("paper");
    EXPECT_TRUE(state->ledger().positions.empty());
    // The error's wording is left open; what counts is that some text shows and that the ledger
    // stayed empty.
    EXPECT_FALSE(presenter.toast().isEmpty());
    EXPECT_EQ(presenter.toastTint(), "caution");
    harness.timer->advance(Seconds(2.5));
    EXPECT_EQ(presenter.toast(), "");
}

TEST_F(ReportActions, EachFlashClearsTheToastTwoAndAHalfSecondsAfterIt) {
    show(kalshiReport());
    presenter.flash("first");
    // The first flash is due to clear at 2.5 and the second, made at 2, at 4.5. Moving on by 0.5
    // reaches 2.5, so "second" goes after half a second and one timer is still waiting.
    harness.timer->advance(Seconds(2));
    presenter.flash("second");
    harness.timer->advance(Seconds(0.5));
    EXPECT_EQ(presenter.toast(), "") << "the first call's timer clears whatever shows";
    EXPECT_EQ(harness.timer->pending(), 1u);
}

TEST_F(ReportActions, KalshiBetsOpenTheVenuesPageAndResearchOpensNothingYet) {
    show(withPick(kalshiReport(), 25));
    EXPECT_EQ(buttonKinds(), (QStringList{"buy", "paper", "research"}));
    presenter.press("buy");
    ASSERT_EQ(pages.opened.size(), 1u);
    // withPick leaves the market alone, so a fresh kalshiReport() gives the same address.
    EXPECT_EQ(pages.opened[0].toString().toStdString(), kalshiReport().market.webURL(state->endpoints()));
    EXPECT_FALSE(state->buying());
    int asked = 0;
    // The lambda holds a reference to a local while the presenter outlives the test body, so the
    // signal must not fire once the body has returned.
    QObject::connect(&presenter, &ReportPresenter::researchRequested, [&] { ++asked; });
    presenter.press("research");
    EXPECT_EQ(asked, 1);
    // Still the one page from "buy": research only emits its signal.
    EXPECT_EQ(pages.opened.size(), 1u);
}

TEST_F(ReportActions, PolymarketBuyOpensTheBuyPanelWithTheReportsPickAndTheHistoryReachesTheChart) {
    AnalysisReport report = withPick(sampleReport(), 25);
    // Index and name move together to the second outcome, so pickSide below must be 1 and not the
    // default-looking 0.
    report.pick->outcomeIndex = 1;
    report.pick->outcomeName = "No";
    show(report);
    presenter.press("buy");
    ASSERT_TRUE(state->buying());
    EXPECT_EQ(state->buying()->market, report.market);
    EXPECT_EQ(state->buying()->pickSide, 1);
    // The read started by show() has to end first, so that no late result lands on top of the
    // history set by hand.
    settleHistory();

    // The history as a read gives it: the chart shows with four values or more.
    presenter.setPriceHistory({{at("2026-11-28T12:00:00Z"), 0.45}, {at("2026-11-30T00:00:00Z"), 0.42},
                               {at("2026-12-01T06:00:00Z"), 0.41}});
    // Three points were passed; the price when analysed, 40%, makes the fourth value. "No" in the
    // title is the picked outcome's name.
    const QVariantMap chart = presenter.chart();
    EXPECT_TRUE(chart.value("shown").toBool());
    EXPECT_EQ(chart.value("title").toString(), "No, since it opened, 3 days");
    EXPECT_EQ(chart.value("axisRight").toString(), "40% when analysed");
    EXPECT_FALSE(presenter.cost().value("fullWidth").toBool());
}

TEST_F(ReportActions, AReportIsWorkedOutOnceHoweverOftenItIsShown) {
    AnalysisReport report = kalshiReport();
    // The work is shared between presenters, so an id of its own keeps a report from an earlier
    // test from being found in its place.
    report.id = "1d7f5a0e-3c2b-4e8f-9a6d-5b4c3e2f1a0b";
    // The count is static and runs on across tests, so only the difference from here means
    // anything.
    const int before = ReportPresenter::derivations();
    show(report);
    ReportPresenter again;
    again.setState(state.get());
    again.setReport(QVariant::fromValue(report));
    presenter.setShowAllQuotes(true);
    presenter.setShowWorking(true);
    state->setPredictionLog({});
    EXPECT_EQ(ReportPresenter::derivations(), before + 1);
    report.engineVersion = "2.5";  // the same id with other content is another report
    again.setReport(QVariant::fromValue(report));
    EXPECT_EQ(ReportPresenter::derivations(), before + 2);
    EXPECT_EQ(again.footer().left(5), "No AI");
}

TEST_F(ReportActions, AChangeResendsOnlyTheSectionsItChanges) {
    // Every section's items are rebuilt when its value is sent again, so an input sends only the
    // sections that show it.
    AnalysisReport report = kalshiReport();
    report.sources = sampleSources();
    AIJudgement judgement;
    judgement.summary = "Snow is forecast. A cold front is on its way.";
    judgement.claims = {sampleClaim(AIJudgement::Stance::supports, 2), sampleClaim(AIJudgement::Stance::supports, 3),
                        sampleClaim(AIJudgement::Stance::opposes, 2)};
    report.judgement = judgement;
    using Signal = void (ReportPresenter::*)();
    // The signals share one signature without arguments, which lets a single table hold them and
    // the loop below connect them alike.
    const std::pair<QString, Signal> sections[] = {
        {"verdict", &ReportPresenter::verdictChanged},     {"reasons", &ReportPresenter::reasonsChanged},
        {"facts", &ReportPresenter::factsChanged},         {"tiles", &ReportPresenter::tilesChanged},
        {"actions", &ReportPresenter::actionsChanged},     {"chart", &ReportPresenter::chartChanged},
        {"cost", &ReportPresenter::costChanged},           {"evidence", &ReportPresenter::evidenceChanged},
        {"rules", &ReportPresenter::rulesChanged},         {"decisions", &ReportPresenter::decisionsChanged},
        {"working", &ReportPresenter::workingChanged},     {"footer", &ReportPresenter::footerChanged}};
    struct Case {
        const char* name;
        std::function<void(ReportPresenter&)> change;
        QStringList sent;
    };
    // The lists are compared whole: an extra section, a missing one, a section sent twice or
    // another order fails. Setting the same report again must send nothing.
    const Case cases[] = {
        {"every quote", [](ReportPresenter& p) { p.setShowAllQuotes(true); }, {"evidence"}},
        {"the working", [](ReportPresenter& p) { p.setShowWorking(true); }, {"working"}},
        {"the sources", [](ReportPresenter& p) { p.setShowSources(true); }, {"working"}},
        {"the question on the card", [](ReportPresenter& p) { p.setShowsQuestion(false); }, {"verdict"}},
        {"the same report again", [&](ReportPresenter& p) { p.setReport(QVariant::fromValue(report)); }, {}},
        {"the price history",
         [](ReportPresenter& p) {
             p.setPriceHistory({{at("2026-11-28T12:00:00Z"), 0.45}, {at("2026-11-30T00:00:00Z"), 0.42},
                                {at("2026-12-01T06:00:00Z"), 0.41}});
         },
         {"chart", "cost"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new presenter for each case, so one case's change can't hide or add to the next one's.
        ReportPresenter shown;
        shown.setState(state.get());
        shown.setReport(QVariant::fromValue(report));
        QStringList sent;
        for (const auto& [name, signal] : sections) {
            // Connected only after the state and report are set, so their own signals aren't
            // counted. The name is copied by an initialiser because C++17 doesn't let a lambda
            // capture a structured binding directly.
            QObject::connect(&shown, signal, [&sent, name = name] { sent << name; });
        }
        c.change(shown);
        EXPECT_EQ(sent, c.sent);
    }
}

TEST_F(ReportActions, BadReportsRenderWithYesAndZero) {
    AnalysisReport report = kalshiReport();
    report.market.outcomes.clear();
    report.fair.probabilities.clear();
    // Index 4 points past an outcome list that is now empty, so neither the pick's index nor the
    // fair probabilities can be looked up.
    report.pick = EdgeEngine::Pick{4, "Gone", 0.3, 0.4, 0.1, 0.2, 0.1, 50};
    show(report);
    const QVariantList tiles = presenter.tiles();
    ASSERT_EQ(tiles.size(), 3);
    EXPECT_EQ(tiles[0].toMap().value("value").toString(), "0");
    // "chance of Yes" is 13 characters long; what follows it in the note isn't checked.
    EXPECT_EQ(tiles[0].toMap().value("note").toString().left(13), "chance of Yes");
    EXPECT_EQ(tiles[1].toMap().value("value").toString(), "0");
}

TEST_F(ReportActions, AReportAboutTheSecondOutcomeNamesTheOutcomeItsWorkingPricesAndAFailedAISaysSoAtTheTop) {
    AnalysisReport report = kalshiReport();
    report.pick = EdgeEngine::Pick{1, "No", 0.62, 0.7, 0.08, 0.1, 0.05, 50};
    // The step prices the first outcome while the pick is the second: 0.38 here against 0.62 in
    // the pick. A bare 38% would read as the price of No, so the lead must name the outcome.
    report.fair.steps = {{"Market price", 0.38, true, std::nullopt}};
    report.judgement.reset();
    report.aiError = R"(HTTP 503: {"error":"busy"})";
    show(report);
    const QVariantList steps = presenter.working().value("steps").toList();
    ASSERT_EQ(steps.size(), 1);
    EXPECT_EQ(steps[0].toMap().value("lead").toString(),
              QString::fromStdString(report.market.outcomes.front().name + " 38%"));
    EXPECT_EQ(presenter.verdict().value("aiFailure").toString(),
              QStringLiteral("The AI's reading failed (HTTP 503), so this verdict rests on the market alone."));

    // With the pick back on the first outcome the figure needs no name. The report keeps its id,
    // so this also needs changed content to be worked out afresh.
    report.pick = EdgeEngine::Pick{0, "Yes", 0.38, 0.45, 0.07, 0.1, 0.05, 50};
    report.aiError.reset();
    show(report);
    EXPECT_EQ(presenter.working().value("steps").toList()[0].toMap().value("lead").toString(), QStringLiteral("38%"));
    // There is still no judgement, but without an error that counts as no reading and not as a
    // failed one.
    EXPECT_EQ(presenter.verdict().value("aiFailure").toString(), QString());
}

}  // namespace
}  // namespace ondrika::testing
