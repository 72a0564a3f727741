// The thread drawn over a real state: the request and its answer, the report together with an
// error, "Did you mean" rows that start a fresh analysis, follow-up turns in their three phases,
// and scrolling to the end for a new turn but not for the report.
#include <gtest/gtest.h>

#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>

#include "app/shell/shell_module.h"
#include "app/support/fixture_state.h"
#include "app/support/loaded_screen.h"

namespace ondrika {
namespace {

using testing::FixtureState;
using testing::LoadedScreen;


// Puts a live analysis into the fixture's state, draws the thread from it and reads the visible
// items by name. The state is set before the screen loads; the scrolling test then also changes it
// under the loaded screen, and the suggestion test lets a click start a run. Work still going when
// a test ends is stopped and waited for before the state is destroyed.
const QUrl threadView(QStringLiteral("qrc:/qt/qml/Ondrika/Views/conversation/ThreadView.qml"));

class ThreadView : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        QQmlEngine engine;
        addShellModule(engine);
    }
    // A destructor's body runs before the members are destroyed, so a run that a test started is
    // stopped and settled while the state it works on still exists.
    ~ThreadView() override {
        fixture.state().stopAnalysis();
        FixtureState::settleWork();
    }

    std::unique_ptr<LoadedScreen> load(QSize size = {1000, 700}) {
        auto screen = std::make_unique<LoadedScreen>(
            threadView, size, QVariantMap{{QStringLiteral("shell"), QVariant::fromValue(&fixture.shell())}});
        screen->settle();
        return screen;
    }
    // Works on a copy, so the stored report keeps its own time. The copy is always one hour old by
    // the fixture's clock, whatever the sample folder holds. There must be at least one stored
    // report.
    AnalysisReport report() const {
        AnalysisReport stored = fixture.state().reports().front();
        stored.createdAt = FixtureState::now - std::chrono::hours(1);
        return stored;
    }
    // Hidden items are found by name too, so they are filtered out here. isVisible() is also false
    // when a parent is hidden, but an item merely scrolled out of view still counts.
    static QList<QQuickItem*> shown(const LoadedScreen& screen, const char* name) {
        QList<QQuickItem*> items;
        for (auto* item : testing::itemsNamed(screen.root(), QString::fromUtf8(name)))
            if (item->isVisible()) items.append(item);
        return items;
    }

    FixtureState fixture{QStringLiteral("busy")};
};

TEST_F(ThreadView, aReportAndAnErrorShowTogether) {
    LiveAnalysis live;
    live.prompt = "fed rates";
    live.report = report();
    live.error = "The follow-up could not be answered.";
    fixture.state().setLive(live);
    const auto screen = load();
    EXPECT_EQ(shown(*screen, "answer").size(), 1);
    ASSERT_EQ(shown(*screen, "errorText").size(), 1);
    EXPECT_EQ(shown(*screen, "errorText").front()->property("text").toString(),
              QStringLiteral("The follow-up could not be answered."));
    EXPECT_TRUE(shown(*screen, "didYouMean").isEmpty());
    EXPECT_TRUE(shown(*screen, "progress").isEmpty());
    // The composer answers the report.
    EXPECT_TRUE(screen->find(QStringLiteral("composer")).property("followUp").toBool());
}

TEST_F(ThreadView, aLongQuestionShowsItsFirstLinesUntilShowAll) {
    struct Case {
        const char* what;
        QString prompt;
        bool cut;
    };
    // In whole numbers 100000 / 6 is 16,666, so the second prompt has 99,996 characters. The third
    // has only 40 lines of 5, or 200 characters: it must be cut for its lines, not its length.
    const Case cases[] = {
        {"a short question", QStringLiteral("Will the Fed cut rates in January?"), false},
        {"100,000 characters", QStringLiteral("words ").repeated(100000 / 6), true},
        {"many short lines", QStringLiteral("line\n").repeated(40), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LiveAnalysis live;
        live.prompt = c.prompt.toStdString();
        // Each round replaces the live analysis and builds a new screen, so a question opened in
        // one case does not stay open in the next.
        fixture.state().setLive(live);
        const auto screen = load();
        const auto bubbles = shown(*screen, "promptBubble");
        ASSERT_EQ(bubbles.size(), 1);
        const auto more = shown(*screen, "showAllPrompt");
        if (!c.cut) {
            EXPECT_TRUE(more.isEmpty()) << "nothing to show more of";
            continue;
        }
        EXPECT_LT(bubbles.front()->height(), 220) << "the first lines only";
        ASSERT_EQ(more.size(), 1);
        EXPECT_EQ(more.front()->property("text").toString(), QStringLiteral("Show all"));
        // The click makes this same bubble grow, so its height has to be kept beforehand. A bubble
        // cut at 200, for example, must end up above 400.
        const double cutHeight = bubbles.front()->height();
        screen->click(*more.front());
        screen->settle();
        EXPECT_GT(bubbles.front()->height(), cutHeight + 200) << "the whole question";
        EXPECT_TRUE(shown(*screen, "showAllPrompt").isEmpty());
    }
}

TEST_F(ThreadView, didYouMeanRowsStartAFreshAnalysis) {
    // Copies: the run's report goes first in the history and moves the older reports down.
    const Market first = fixture.state().reports()[0].market;
    const Market second = fixture.state().reports()[1].market;
    LiveAnalysis live;
    live.prompt = "bitcoin 150k";
    live.error = "I couldn't find an open market matching that.";
    // The rows follow this order, so rows[1] stands for the second market. Clicking it, and not
    // the first, shows that a row starts its own market's analysis.
    live.suggestions = {first, second};
    fixture.state().setLive(live);
    const auto screen = load();
    const auto rows = shown(*screen, "suggestionRow");
    ASSERT_EQ(rows.size(), 2);
    screen->click(*rows[1]);
    // However soon the run ends, it is the second row's market's, from the question to the report.
    FixtureState::settleWork();
    const auto& run = fixture.state().live();
    // There may be no live analysis at all, so this must hold before the run is read.
    ASSERT_TRUE(run);
    EXPECT_EQ(run->prompt, second.question);
    EXPECT_EQ(run->market, second);
    // The error set above belonged to the failed search, and the fresh run must not inherit it.
    EXPECT_FALSE(run->error);
    ASSERT_TRUE(run->report);
    EXPECT_EQ(run->report->market.id(), second.id());
    EXPECT_EQ(fixture.state().reports().front().id, run->report->id) << "a fresh report, first in the history";
}

TEST_F(ThreadView, turnsShowTheirPhases) {
    LiveAnalysis live;
    live.prompt = "fed rates";
    live.report = report();
    CoachAnswer answer;
    answer.answer = "Because officials want more data.";
    answer.points = {{"Fed holds rates", 0, "the Fed holds rates steady."}, {"Data first", 0, "officials want data"}};
    answer.droppedPoints = 3;
    // A turn's phase follows from which optional is filled: t1 has an answer, t2 an error, and t3
    // has neither, so it is still thinking.
    live.followUps = {{"t1", "Why?", answer, std::nullopt},
                      {"t2", "And then?", std::nullopt, "The AI didn't answer."},
                      {"t3", "Who decides?", std::nullopt, std::nullopt}};
    fixture.state().setLive(live);
    const auto screen = load({1000, 1400});
    EXPECT_EQ(shown(*screen, "turn").size(), 3);
    // The first quote only restates its point: hidden; the second shows in typographic quotes.
    const auto quotes = shown(*screen, "quote");
    ASSERT_EQ(quotes.size(), 1);
    EXPECT_EQ(quotes.front()->property("text").toString(), QStringLiteral("\u201Cofficials want data\u201D"));
    const auto chips = shown(*screen, "chip");
    // Two points give two chips, although only one quote is shown.
    ASSERT_EQ(chips.size(), 2);
    EXPECT_EQ(chips.front()->property("title").toString(), QStringLiteral("Ondrika analysis"));
    EXPECT_EQ(shown(*screen, "droppedNote").front()->property("text").toString(),
              QStringLiteral("I removed 3 points I couldn't back with a quote."));
    EXPECT_EQ(shown(*screen, "turnError").size(), 1);
    EXPECT_EQ(shown(*screen, "thinking").size(), 1);
}

TEST_F(ThreadView, aNewTurnScrollsToTheEndAndTheReportDoesNot) {
    LiveAnalysis live;
    live.prompt = QString(QStringLiteral("A long question about the rates. ")).repeated(60).toStdString();
    fixture.state().setLive(live);
    const auto screen = load({900, 400});
    auto& flick = screen->find(QStringLiteral("threadScroll"));
    EXPECT_EQ(flick.property("contentY").toDouble(), 0);

    // Changes the state under the loaded screen; a new screen would start at the top anyway and
    // prove nothing.
    fixture.state().updateLive([this](LiveAnalysis& l) { l.report = report(); });
    // The report's wrapped text takes a second layout pass to reach its height.
    screen->settle();
    screen->settle();
    EXPECT_EQ(flick.property("contentY").toDouble(), 0);

    fixture.state().updateLive([](LiveAnalysis& l) { l.followUps.push_back({"t1", "Why?", std::nullopt, std::nullopt}); });
    screen->settle();
    // The furthest the view can scroll is the content's height less the visible height: 1,000 of
    // content in a view of 400 would give 600.
    const double end = flick.property("contentHeight").toDouble() - flick.height();
    // If the content fitted, the end would not be positive, and a view that never scrolled could
    // pass the check below.
    ASSERT_GT(end, 0);
    // A tolerance of 1 allows for fractional heights in the layout.
    EXPECT_NEAR(flick.property("contentY").toDouble(), end, 1);
}

}  // namespace
}  // namespace ondrika
