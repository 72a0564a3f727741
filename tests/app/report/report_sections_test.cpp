// The report's sections drawn off screen over a real state on the fake world: what each shows of
// a full report and of one the AI never read, and the buttons calling the state's operations.
#include <gtest/gtest.h>

#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtTest/QTest>

#include "app/support/loaded_screen.h"
#include "app/views/views_module.h"
#include "report_world.h"

namespace ondrika {
namespace {

using testing::LoadedScreen;

// The sections in a column, over one presenter given the state and the report.
const QByteArray kSections = R"(
import Ondrika.Views
import Ondrika.State
Item {
    id: root
    property var state
    property var report
    width: 960
    height: column.implicitHeight
    ReportPresenter { id: shown; objectName: "presenter"; state: root.state; report: root.report }
    Column {
        id: column
        width: root.width
        spacing: 16
        AnswerCallReasons { width: column.width; presenter: shown }
        AnswerFacts { width: column.width; presenter: shown }
        AnswerNumbers { width: column.width; presenter: shown }
        AnswerActions { width: column.width; presenter: shown }
        AnswerFindings { width: column.width; presenter: shown }
        AnswerRules { width: column.width; presenter: shown }
        AnswerDecisions { width: column.width; presenter: shown }
        AnswerNoAINote { width: column.width; presenter: shown }
        AnswerWorking { width: column.width; presenter: shown }
        AnswerFooter { width: column.width; presenter: shown }
    }
}
)";

// Every test gets its own ReportWorld and calls load() to draw kSections over it. The lookups
// below search that screen by object name, so they work only after load().
class ReportSections : public ::testing::Test {
protected:
    // Runs once before the suite's first test. The engine lives only for this call, so the tests
    // depend on what addViewsModule sets up beyond that one engine.
    static void SetUpTestSuite() {
        QQmlEngine engine;
        addViewsModule(engine);
    }
    ~ReportSections() override {
        // The history read runs on a worker over the state's client: it ends before the state goes.
        if (screen) {
            // qWaitFor keeps the event loop turning, which lets the worker's result be delivered.
            // A time-out fails the test without leaving the destructor, so the screen is still
            // dropped below.
            EXPECT_TRUE(QTest::qWaitFor([&] { return !presenter()->property("historyLoading").toBool(); }, 20000));
        }
        screen.reset();
    }

    // The new screen is built before the assignment destroys the old one, so a test that loads
    // twice and wants one screen at a time resets `screen` first. The state is passed as a plain
    // pointer that `world` goes on owning.
    LoadedScreen& load(const AnalysisReport& report) {
        screen = std::make_unique<LoadedScreen>(
            kSections, QSize(960, 2400),
            QVariantMap{{"state", QVariant::fromValue(static_cast<QObject*>(world.state.get()))},
                        {"report", QVariant::fromValue(report)}});
        screen->settle();
        return *screen;
    }
    QObject* presenter() const { return screen->root().findChild<QObject*>("presenter"); }
    // A property the item doesn't have reads as an empty string, so expecting "" can't tell an
    // empty text from a missing property.
    std::string text(const QString& name) const { return screen->find(name).property("text").toString().toStdString(); }
    std::string title(const QString& name) const { return screen->find(name).property("title").toString().toStdString(); }
    // rfind with position 0 can match only at the very beginning, which makes this a prefix test.
    bool textStarts(const QString& name, const std::string& start) const { return text(name).rfind(start, 0) == 0; }
    // Hidden items are counted too; the claimText check in the full report's test depends on that.
    int count(const QString& name) const { return static_cast<int>(testing::itemsNamed(screen->root(), name).size()); }
    // Looks at the first match only. An item that was never created and one that is hidden, itself
    // or through a parent, both give false.
    bool shown(const QString& name) const {
        const auto items = testing::itemsNamed(screen->root(), name);
        return !items.isEmpty() && items.front()->isVisible();
    }

    // `world` is declared before `screen` so that it is destroyed after it: the QML holds a bare
    // pointer to world.state.
    testing::ReportWorld world;
    std::unique_ptr<LoadedScreen> screen;
};

TEST_F(ReportSections, AFullReportShowsItsReasonsFactsNumbersEvidenceRulesReadingWorkingAndFooter) {
    load(testing::fullReport());
    EXPECT_TRUE(textStarts("recordLine", "Ondrika's pick is an AI call, not a guarantee."));
    EXPECT_EQ(count("statTile"), 3);
    EXPECT_EQ(text("stakeLine"), "Suggested stake: $35.00 of your $1,000 bankroll (expected return +11%).");
    // One button for each of the four names. On a Kalshi market the venue button is missing, as
    // the last test here checks.
    EXPECT_EQ(count("action-buy") + count("action-paper") + count("action-research") + count("action-venue"), 4);
    EXPECT_EQ(count("claimGroup"), 3);
    // Three groups hold four claims, so pressing the quotes button takes the rows from 3 to 4.
    EXPECT_EQ(count("claimRow"), 3) << "one claim per group until the quotes button is pressed";
    EXPECT_EQ(title("quotesButton"), "Show all 4 quotes");
    EXPECT_EQ(text("contextNote"), "2 counted as context only: they report odds, betting lines or an old price, not news");
    EXPECT_EQ(text("droppedNote"), "1 removed: quote not found in the source");
    EXPECT_EQ(text("rulesState"), "The rules can settle this market differently from what the headline suggests.");
    EXPECT_EQ(count("ruleQuote"), 1);
    EXPECT_EQ(text("meterVerdict"), "Up · leaning");
    EXPECT_FALSE(shown("noAINote"));
    EXPECT_FALSE(shown("stepsPanel"));
    EXPECT_TRUE(textStarts("footer", "Claude (your key)  ·  engine 2.4"));

    // An empty claim shows only its quote.
    screen->click(screen->find("quotesButton"));
    screen->settle();
    EXPECT_EQ(count("claimRow"), 4);
    EXPECT_EQ(title("quotesButton"), "Show fewer quotes");
    int textless = 0;
    // Adds one for every claimText that is not visible. The fixture has a single claim without
    // text, hence 1.
    for (auto* item : testing::itemsNamed(screen->root(), "claimText")) textless += item->isVisible() ? 0 : 1;
    EXPECT_EQ(textless, 1);

    // Both toggles start closed, so the steps and the sources are counted only after these clicks
    // and a settle.
    screen->click(screen->find("workingToggle"));
    screen->click(screen->find("sourcesToggle"));
    screen->settle();
    EXPECT_TRUE(shown("stepsPanel"));
    EXPECT_EQ(count("stepRow"), 3);
    EXPECT_EQ(count("sourceRow"), 4);
    EXPECT_EQ(title("workingToggle"), "Hide the working");
}

// The three figure tiles stand in one row of one height, however many lines each one's note takes.
TEST_F(ReportSections, TheFigureTilesShareOneHeight) {
    for (const qreal width : {960.0, 700.0, 560.0}) {
        SCOPED_TRACE(width);
        screen.reset();  // one screen at a time
        // This local name hides the fixture's shown() inside the loop.
        LoadedScreen& shown = load(testing::fullReport());
        // The screen is loaded at 960 and then resized, so the second settle is what lays the
        // tiles out at the width under test.
        shown.root().setWidth(width);
        shown.settle();
        const auto tiles = testing::itemsNamed(shown.root(), QStringLiteral("statTile"));
        // An assertion rather than an expectation, because front() below needs at least one tile.
        ASSERT_EQ(tiles.size(), 3);
        for (const QQuickItem* tile : tiles) EXPECT_DOUBLE_EQ(tile->height(), tiles.front()->height());
        // The destructor waits only for the last screen's history read. Each turn therefore waits
        // for its own before the next turn resets the screen.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !presenter()->property("historyLoading").toBool(); }, 20000));
    }
}

TEST_F(ReportSections, AReportWithoutAIShowsTheNoteTheClearRulesCardAndItsReportingSentence) {
    load(testing::noAIReport());
    EXPECT_TRUE(shown("noAINote"));
    EXPECT_EQ(text("noAINote"), "I couldn't run the AI this time (the local AI didn't answer in time), so this answer "
                                "uses prices and large-trader flow only.");
    EXPECT_EQ(text("rulesState"), "The resolution rules look clear.");
    EXPECT_TRUE(shown("reportingQuote"));
    // Without a judgement there is no verdict to draw, and the claim groups are absent for the
    // same reason.
    EXPECT_FALSE(shown("meterVerdict"));
    EXPECT_EQ(count("claimGroup"), 0);
    EXPECT_TRUE(textStarts("footer", "No AI  ·  engine 2.4"));
    EXPECT_EQ(title("sourcesToggle"), "Read the rules");
}

TEST_F(ReportSections, TheButtonsCallTheStatesOperations) {
    load(testing::fullReport());
    screen->click(screen->find("action-paper"));
    ASSERT_EQ(world.state->ledger().positions.size(), 1u);
    EXPECT_EQ(text("toast"), "Added to your portfolio");
    // The toast runs on the harness's timer, so moving that timer 2.5 seconds on clears it without
    // a real wait.
    world.harness.timer->advance(Seconds(2.5));
    EXPECT_EQ(text("toast"), "");

    screen->click(screen->find("action-buy"));
    // Asserted first because the next two lines read through it.
    ASSERT_TRUE(world.state->buying());
    EXPECT_EQ(world.state->buying()->market.venueID, "5150");
    EXPECT_EQ(world.state->buying()->pickSide, 0);
}

// The stored Polymarket report is turned into a Kalshi one by changing its venue and venue ID.
// Buying then opens the market's web page and leaves the state's buying() empty, where the
// Polymarket bet above fills it.
TEST_F(ReportSections, AKalshiBetOpensItsPageThroughTheOpener) {
    AnalysisReport report = testing::fullReport();
    report.market.venue = Venue::kalshi;
    report.market.venueID = "KXSNOWLIS-26MAR";
    load(report);
    EXPECT_EQ(count("action-venue"), 0);
    screen->click(screen->find("action-buy"));
    ASSERT_EQ(world.pages.opened.size(), 1u);
    // The expected address is worked out from the state's own endpoints, the ones the harness was
    // given for the fake world.
    EXPECT_EQ(world.pages.opened[0].toString().toStdString(), report.market.webURL(world.state->endpoints()));
    EXPECT_FALSE(world.state->buying());
}

}  // namespace
}  // namespace ondrika
