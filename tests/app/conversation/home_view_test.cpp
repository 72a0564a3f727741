// The home page drawn over a real state: the trending cards ask about their market, "Find me a bet"
// follows the picks run, the recent list opens and widens, a drop of three files asks about the
// first only, and the demo question is asked once per process.
#include <gtest/gtest.h>

#include <algorithm>

#include <QtCore/QElapsedTimer>
#include <QtCore/QMimeData>
#include <QtGui/QDropEvent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include "app/shell/shell.h"
#include "app/shell/shell_module.h"
#include "app/support/fixture_state.h"
#include "app/support/loaded_screen.h"
#include "support/scoped_env.h"

namespace ondrika {
namespace {

using testing::FixtureState;
using testing::LoadedScreen;


// Loads the home page over the fixture's state, acts on it with clicks, keys and drag events, and
// checks which analysis becomes live. Items are looked up by name and filtered to the visible
// ones, since hidden ones may exist too. State changes made after loading need the screen to
// settle before the page is read again. The demo test loads no page: it drives a shell of its own
// directly over a fresh state.
const QUrl homeView(QStringLiteral("qrc:/qt/qml/Ondrika/Views/conversation/HomeView.qml"));

// Volume is a parameter because the trending cards are ordered by it.
Market homeViewMarket(const std::string& id, const std::string& question, double volume) {
    Market market;
    market.venueID = id;
    market.question = question;
    market.outcomes = {{"Yes", 0.4, "tok-" + id}, {"No", 0.6, {}}};
    market.volume24h = volume;
    return market;
}

class HomeView : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        QQmlEngine engine;
        addShellModule(engine);
    }
    ~HomeView() override {
        fixture.state().stopAnalysis();
        FixtureState::settleWork();
    }

    // The window isn't shown here; a test that depends on keyboard focus calls show() itself.
    std::unique_ptr<LoadedScreen> load() {
        auto screen = std::make_unique<LoadedScreen>(
            homeView, QSize(1280, 1700), QVariantMap{{QStringLiteral("shell"), QVariant::fromValue(&fixture.shell())}});
        screen->settle();
        return screen;
    }
    // Keeps the order itemsNamed gives, which callers rely on when they take front() as the first
    // card or row.
    static QList<QQuickItem*> shown(const LoadedScreen& screen, const char* name) {
        QList<QQuickItem*> items;
        for (auto* item : testing::itemsNamed(screen.root(), QString::fromUtf8(name)))
            if (item->isVisible()) items.append(item);
        return items;
    }

    FixtureState fixture{QStringLiteral("busy")};
};

TEST_F(HomeView, aTrendingCardAsksAboutItsMarket) {
    // "b" is added second but has the larger volume, 90 against 30, so its card comes first and
    // the click below has to open "b".
    fixture.state().setMarkets({homeViewMarket("a", "Alpha happens?", 30), homeViewMarket("b", "Bravo happens?", 90)});
    const auto screen = load();
    const auto cards = shown(*screen, "trendingCard");
    ASSERT_EQ(cards.size(), 2);
    screen->click(*cards.front());
    ASSERT_TRUE(fixture.state().live());
    EXPECT_EQ(fixture.state().live()->market->venueID, "b");
}

TEST_F(HomeView, findMeABetWaitsForTheRunningPicks) {
    // Having a progress pair at all is what marks the picks as running; clearing it to nullopt
    // below enables the button again.
    fixture.state().setPicksProgress(std::pair<std::int64_t, std::int64_t>{2, 9});
    const auto screen = load();
    EXPECT_FALSE(screen->find(QStringLiteral("findBet")).isEnabled());
    fixture.state().setPicksProgress(std::nullopt);
    screen->settle();
    EXPECT_TRUE(screen->find(QStringLiteral("findBet")).isEnabled());
}

TEST_F(HomeView, recentRowsShowEightThenAllAndOpenTheirAnalysis) {
    const auto screen = load();
    // With eight reports or fewer the short list would already be complete and widening it would
    // show nothing.
    ASSERT_GT(fixture.state().reports().size(), 9u);
    EXPECT_EQ(shown(*screen, "recentRow").size(), 8);
    auto& more = screen->find(QStringLiteral("showAll"));
    EXPECT_TRUE(more.property("text").toString().startsWith(QStringLiteral("Show all ")));
    screen->click(more);
    screen->settle();
    EXPECT_GT(shown(*screen, "recentRow").size(), 8);
    EXPECT_EQ(more.property("text").toString(), QStringLiteral("Show fewer"));

    // The rows are looked up again after widening, and the first must open the first report in the
    // state.
    screen->click(*shown(*screen, "recentRow").front());
    ASSERT_TRUE(fixture.state().live());
    ASSERT_TRUE(fixture.state().live()->report);
    EXPECT_EQ(fixture.state().live()->report->id, fixture.state().reports().front().id);
}

// Tab leaves the question field instead of typing a tab, walks the page's controls and comes back;
// Shift+Tab walks the same controls the other way.
TEST_F(HomeView, tabAndShiftTabWalkThePageFromTheQuestionAndBack) {
    const auto screen = load();
    screen->show();
    screen->settle();
    QQuickItem& field = screen->find(QStringLiteral("questionField"));
    // Nothing has been clicked, so the page itself must give the question the focus once the
    // window is shown.
    ASSERT_TRUE(field.hasActiveFocus());
    // Presses the key until focus returns to the question or is lost, collecting each item on the
    // way but not the question itself. The limit of 200 presses ends the walk if focus never comes
    // back.
    const auto walk = [&](int key) {
        QList<QQuickItem*> visited;
        for (int press = 0; press < 200; ++press) {
            screen->key(key);
            QQuickItem* focused = screen->window().activeFocusItem();
            if (focused == &field || focused == nullptr) break;
            visited.append(focused);
        }
        return visited;
    };
    const QList<QQuickItem*> forwards = walk(Qt::Key_Tab);
    EXPECT_TRUE(field.hasActiveFocus()) << "Tab comes back to the question";
    EXPECT_GE(forwards.size(), 3);
    EXPECT_FALSE(field.property("text").toString().contains(QLatin1Char('\t')));
    QList<QQuickItem*> backwards = walk(Qt::Key_Backtab);
    // If Tab visits A, B, C, then Shift+Tab visits C, B, A; reversing the second list lets the two
    // be compared directly.
    std::reverse(backwards.begin(), backwards.end());
    EXPECT_EQ(backwards, forwards);
    screen->hide();
}

TEST_F(HomeView, threeDroppedFilesAskOnce) {
    const auto screen = load();
    // The events only borrow this data, so it has to outlive the drop, and the test deletes it at
    // the end.
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/one.png")), QUrl::fromLocalFile(QStringLiteral("/tmp/two.png")),
                   QUrl::fromLocalFile(QStringLiteral("/tmp/three.png"))});
    const QPointF at(640, 500);
    // The enter event comes before the drop, as in a real drag, and is what brings up the hint
    // that the drop then hides.
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&screen->window(), &enter);
    screen->settle();
    EXPECT_TRUE(screen->find(QStringLiteral("dropHint")).isVisible());
    QDropEvent drop(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&screen->window(), &drop);
    screen->settle();
    EXPECT_FALSE(screen->find(QStringLiteral("dropHint")).isVisible());
    ASSERT_TRUE(fixture.state().live());
    EXPECT_EQ(fixture.state().live()->image, std::filesystem::path("/tmp/one.png"));
    delete data;
}

// "Once per process" outlives any one shell or state, so another test in this binary that
// triggered the demo question first would leave nothing for this one to see.
TEST(HomeDemo, theDemoQuestionIsAskedOncePerProcess) {
    // Set before the shell is built and kept until the test ends, so the later checks run with the
    // variable still present.
    testing::ScopedEnv demo("ONDRIKA_DEMO_ANALYZE", "Alpha happens?");
    FixtureState world(QStringLiteral("fresh"));
    Shell shell(world.state(), Shell::Options{});
    shell.shown();
    EXPECT_FALSE(world.state().live());  // it waits for markets
    // The markets' arrival asks the question within this call; nothing is settled before the live
    // analysis is checked.
    world.state().setMarkets({homeViewMarket("a", "Alpha happens?", 30)});
    ASSERT_TRUE(world.state().live());
    EXPECT_EQ(world.state().live()->prompt, "Alpha happens?");
    FixtureState::settleWork();

    // Home again, the markets again, the window again: nothing more is asked.
    world.state().stopAnalysis();
    // Without this the first question would still be live, and the final check couldn't tell it
    // from a second asking.
    world.state().setLive(std::nullopt);
    world.state().setRoute(Route::home());
    world.state().setMarkets({homeViewMarket("b", "Bravo happens?", 30)});
    shell.shown();
    EXPECT_FALSE(world.state().live());
    FixtureState::settleWork();
}

}  // namespace
}  // namespace ondrika
