// The main window's frame over a real state on a fixture data folder: the tabs and routes, the
// demo switches, the routed screen and the side panels, the error banner, New analysis, the AI
// status and the once-only launch.
#include <gtest/gtest.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QPointer>
#include <QtGui/QWindow>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlApplicationEngine>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/shell/routes.h"
#include "app/shell/shell.h"
#include "app/shell/shell_module.h"
#include "app/support/event_loop_wait.h"
#include "app/support/fixture_state.h"
#include "app/support/loaded_screen.h"
#include "app/support/modal_checks.h"
#include "support/scoped_env.h"

namespace ondrika {
namespace {

using testing::FixtureState;
using testing::LoadedScreen;

const QUrl rootView(QStringLiteral("qrc:/qt/qml/Ondrika/Shell/RootView.qml"));

// Runs the event loop until `done` holds, for at most 20 s.
bool eventually(const std::function<bool()>& done) {
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > 20000) return false;
        testing::awaitEvents();
    }
    return true;
}

class Shell : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        QQmlEngine engine;
        addShellModule(engine);
    }

    // The root view over the fixture's state, its window not shown (nothing launched).
    std::unique_ptr<LoadedScreen> load() {
        return std::make_unique<LoadedScreen>(rootView, QSize(1280, 860),
                                              QVariantMap{{QStringLiteral("shell"), QVariant::fromValue(&fixture.shell())}});
    }
    static AnalysisReport report(const std::string& id, const std::string& question) {
        AnalysisReport report;
        report.id = id;
        report.market.question = question;
        return report;
    }
    static QString placeholderTitle(const LoadedScreen& screen) {
        const auto titles = testing::itemsNamed(screen.find(QStringLiteral("routedArea")), QStringLiteral("placeholderTitle"));
        return titles.isEmpty() ? QString() : titles.front()->property("text").toString();
    }
    AppState& state() { return fixture.state(); }
    // On the home screen, first run not done and the welcome sheet not yet up.
    void awaitOnboarding() {
        AppSettings settings = state().settings();
        settings.onboardingDone = false;
        state().setSettings(settings);
        state().setShowOnboarding(false);
        state().setRoute(Route::home());
    }
    // The main window over the fixture's shell, loaded in `engine`; null when it did not load.
    QQuickWindow* loadMain(QQmlApplicationEngine& engine, QObject& opener) {
        addShellModule(engine);
        engine.setInitialProperties({{QStringLiteral("shell"), QVariant::fromValue(&fixture.shell())},
                                     {QStringLiteral("opener"), QVariant::fromValue(&opener)}});
        engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Ondrika/Shell/Main.qml")));
        return engine.rootObjects().size() == 1 ? qobject_cast<QQuickWindow*>(engine.rootObjects().front()) : nullptr;
    }
    // Asks for the buy panel over the shown screen; the one side panel that opens.
    QQuickItem& openBuyPanel(LoadedScreen& screen) {
        BuyRequest buy;
        buy.id = "buy-1";
        state().setBuying(buy);
        screen.settle();
        const auto panels = testing::itemsNamed(screen.root(), QStringLiteral("sidePanel"));
        if (panels.size() != 1) throw std::runtime_error(std::to_string(panels.size()) + " side panels open, not 1");
        return *panels.front();
    }
    // An item anywhere in the window, popups included (they live in the window's overlay).
    static QQuickItem& inWindow(const LoadedScreen& screen, const QString& name) {
        const auto items = testing::itemsNamed(*screen.window().contentItem(), name);
        if (items.isEmpty()) throw std::runtime_error("no item named " + name.toStdString());
        return *items.front();
    }

    FixtureState fixture{QStringLiteral("busy")};
};

TEST_F(Shell, tabsAndRoutesFollowTheTable) {
    struct Case {
        Route route;
        const char* tab;
    };
    const std::vector<Case> cases{
        {Route::home(), "Analyse"},       {Route::live(), "Analyse"},     {Route::analysis("x"), "Analyse"},
        {Route::picks(), "Picks"},        {Route::browse(), "Explore"},   {Route::whales(), "Big money"},
        {Route::portfolio(), "Portfolio"}, {Route::engine(), "Track record"},
    };
    for (const auto& [route, tab] : cases) {
        state().setRoute(route);
        EXPECT_EQ(fixture.shell().currentTab(), QString::fromUtf8(tab)) << routeName(route);
    }

    const auto screen = load();
    const std::vector<std::pair<const char*, Route>> clicks{
        {"Explore", Route::browse()}, {"Big money", Route::whales()}, {"Track record", Route::engine()},
        {"Portfolio", Route::portfolio()}, {"Picks", Route::picks()}, {"Analyse", Route::home()},
    };
    for (const auto& [title, route] : clicks) {
        screen->click(screen->find(QStringLiteral("tab:") + QString::fromUtf8(title)));
        EXPECT_EQ(state().route(), route) << title;
        EXPECT_EQ(fixture.shell().currentTab(), QString::fromUtf8(title));
    }

    // Titles match case and all: nothing else is a tab.
    EXPECT_EQ(TopBar::tab("Big money"), TopBar::Tab::money);
    for (const char* other : {"analyse", "big money", "EXPLORE", "", "Settings"}) EXPECT_EQ(TopBar::tab(other), std::nullopt) << other;
    state().setRoute(Route::picks());
    fixture.shell().go(QStringLiteral("explore"));
    EXPECT_EQ(state().route(), Route::picks());
}

TEST_F(Shell, analyseGoesHomeButKeepsTheLiveAnalysis) {
    LiveAnalysis live;
    live.prompt = "Will it rain?";
    state().setLive(live);
    state().setRoute(Route::live());
    const auto screen = load();
    screen->click(screen->find(QStringLiteral("tab:Analyse")));
    EXPECT_EQ(state().route(), Route::home());
    EXPECT_TRUE(state().live().has_value());
}

TEST_F(Shell, demoSwitchesOpenTheirSection) {
    struct Case {
        std::optional<const char*> section;
        std::optional<const char*> picks;
        Route expected;
    };
    const std::vector<Case> cases{
        {"Whales", std::nullopt, Route::whales()},
        {"whales", std::nullopt, Route::whales()},
        {"PICKS", std::nullopt, Route::picks()},
        {"browse", std::nullopt, Route::browse()},
        {"settings", std::nullopt, Route::home()},
        {"home", std::nullopt, Route::home()},
        {"", std::nullopt, Route::home()},
        {std::nullopt, "yes", Route::portfolio()},  // only "1" switches picks on
        {std::nullopt, "1", Route::picks()},
        {"engine", "1", Route::engine()},  // the section is read last and wins
    };
    for (const auto& [section, picks, expected] : cases) {
        std::optional<testing::ScopedEnv> sectionEnv;
        std::optional<testing::ScopedEnv> picksEnv;
        if (section) sectionEnv.emplace("ONDRIKA_DEMO_SECTION", *section);
        if (picks) picksEnv.emplace("ONDRIKA_DEMO_PICKS", *picks);
        FixtureState world(QStringLiteral("busy"));
        ondrika::Shell shell(world.state(), ondrika::Shell::Options{});  // no launch: only the switches
        world.state().setRoute(Route::portfolio());
        shell.shown();
        EXPECT_EQ(world.state().route(), expected) << section.value_or("-") << " " << picks.value_or("-");
        // A picks pass the switch started ends before its state goes.
        EXPECT_TRUE(eventually([&] { return !world.state().picksProgress(); }));
    }
}

TEST_F(Shell, demoSwitchesReopenTheNewestAnalysisAskItsFollowUpAndRunOnePicksPass) {
    struct Case {
        const char* name;
        const char* fixture;
        std::optional<const char*> last;
        std::optional<const char*> followUp;
        std::optional<const char*> picks;
        std::optional<const char*> section;
        bool reopened;
        bool picksRun;
        Route expected;
    };
    const std::vector<Case> cases{
        {"the newest analysis", "busy", "1", std::nullopt, std::nullopt, std::nullopt, true, false, Route::live()},
        {"with its follow-up", "busy", "1", "  Why did it move?", std::nullopt, std::nullopt, true, false, Route::live()},
        {"then a section", "busy", "1", "Why?", std::nullopt, "picks", true, false, Route::picks()},
        {"only 1 reopens", "busy", "true", "Why?", std::nullopt, std::nullopt, false, false, Route::portfolio()},
        {"an empty history", "fresh", "1", "Why?", std::nullopt, std::nullopt, false, false, Route::portfolio()},
        {"a picks pass", "busy", std::nullopt, std::nullopt, "1", std::nullopt, false, true, Route::picks()},
        {"no picks pass", "busy", std::nullopt, std::nullopt, "yes", std::nullopt, false, false, Route::portfolio()},
        {"picks, then the newest analysis", "busy", "1", std::nullopt, "1", std::nullopt, true, true, Route::picks()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<testing::ScopedEnv> env[4];
        if (c.last) env[0].emplace("ONDRIKA_DEMO_LAST", *c.last);
        if (c.followUp) env[1].emplace("ONDRIKA_DEMO_FOLLOWUP", *c.followUp);
        if (c.picks) env[2].emplace("ONDRIKA_DEMO_PICKS", *c.picks);
        if (c.section) env[3].emplace("ONDRIKA_DEMO_SECTION", *c.section);
        FixtureState world{QString::fromUtf8(c.fixture)};
        AppState& state = world.state();
        state.setRoute(Route::portfolio());
        world.shell().shown();

        EXPECT_EQ(state.route(), c.expected);
        EXPECT_EQ(state.picksProgress().has_value(), c.picksRun) << "a pass runs from the switch on";
        ASSERT_EQ(state.live().has_value(), c.reopened);
        if (c.reopened) {
            EXPECT_EQ(state.live()->report->id, state.reports().front().id);
            EXPECT_EQ(state.live()->prompt, state.reports().front().market.question);
            ASSERT_EQ(state.live()->followUps.size(), c.followUp ? 1u : 0u);
            // The value is handed over unchanged; asking trims it.
            if (c.followUp) {
                EXPECT_EQ(state.live()->followUps.front().question, QString::fromUtf8(*c.followUp).trimmed().toStdString());
            }
        }
        // Whatever the switches started ends before the state goes: the follow-up's answer (or
        // its failure) and the picks pass.
        EXPECT_TRUE(eventually([&] {
            const bool answered = !state.live() || state.live()->followUps.empty() ||
                                  state.live()->followUps.front().answer || state.live()->followUps.front().error;
            return answered && !state.picksProgress();
        }));
        // Showing the window again runs no switch a second time.
        state.setRoute(Route::engine());
        world.shell().shown();
        EXPECT_EQ(state.route(), Route::engine());
        EXPECT_FALSE(state.picksProgress());
    }
}

TEST_F(Shell, analysisRouteShowsTheNewestStoredReportOrHome) {
    state().setReports({report("a1", "Newest question"), report("b2", "Other"), report("a1", "Older duplicate")});
    const auto screen = load();

    state().setRoute(Route::analysis("a1"));
    screen->settle();
    EXPECT_EQ(fixture.shell().screen(), QStringLiteral("thread"));
    EXPECT_EQ(fixture.shell().shownReport(), 0);
    EXPECT_EQ(fixture.shell().threadTitle(), QStringLiteral("Newest question"));
    QQuickItem* first = &screen->find(QStringLiteral("screen"));

    // Another stored analysis builds a fresh screen.
    state().setRoute(Route::analysis("b2"));
    screen->settle();
    EXPECT_NE(&screen->find(QStringLiteral("screen")), first);
    EXPECT_EQ(fixture.shell().threadTitle(), QStringLiteral("Other"));

    state().setRoute(Route::analysis("gone"));
    screen->settle();
    EXPECT_EQ(fixture.shell().screen(), QStringLiteral("home"));
    EXPECT_EQ(fixture.shell().currentTab(), QStringLiteral("Analyse"));
    EXPECT_EQ(state().route(), Route::analysis("gone"));
    EXPECT_NO_THROW(screen->find(QStringLiteral("questionField")));
}

// The window opens on its page whole: the screen it starts on is drawn at full opacity and in place
// from the first frame; a screen a later route builds enters by fading in while rising into place.
TEST_F(Shell, theFirstScreenStandsAtOnceAndALaterOneFadesIn) {
    const auto screen = load();
    const QPointer<QQuickItem> first = &screen->find(QStringLiteral("screen"));
    EXPECT_DOUBLE_EQ(first->opacity(), 1.0) << "the page the window opens on does not fade in";
    EXPECT_DOUBLE_EQ(first->y(), 0.0);

    state().setRoute(Route::picks());
    screen->step(std::chrono::milliseconds(48));
    QQuickItem* next = nullptr;
    for (QQuickItem* item : testing::itemsNamed(screen->root(), QStringLiteral("screen")))
        if (item != first) next = item;
    ASSERT_NE(next, nullptr);
    EXPECT_GT(next->opacity(), 0.0);
    EXPECT_LT(next->opacity(), 1.0) << "a new route's screen fades in";
    EXPECT_GT(next->y(), 0.0);
    screen->settle();
    EXPECT_DOUBLE_EQ(screen->find(QStringLiteral("screen")).opacity(), 1.0);
    EXPECT_DOUBLE_EQ(screen->find(QStringLiteral("screen")).y(), 0.0);
}

TEST_F(Shell, buyWinsOverSellOverCollectAndOneDimClickClosesAll) {
    const auto screen = load();
    BuyRequest buy;
    buy.id = "buy-1";
    SellRequest sell;
    sell.id = "sell-1";
    state().setCollecting(std::vector<std::string>{"0xc1"});
    EXPECT_EQ(fixture.shell().panel(), QStringLiteral("collect"));
    state().setSelling(sell);
    EXPECT_EQ(fixture.shell().panel(), QStringLiteral("sell"));
    state().setBuying(buy);
    screen->settle();
    EXPECT_EQ(fixture.shell().panel(), QStringLiteral("buy"));
    const auto panels = testing::itemsNamed(screen->root(), QStringLiteral("sidePanel"));
    ASSERT_EQ(panels.size(), 1);
    EXPECT_EQ(panels.front()->property("kind").toString(), QStringLiteral("buy"));
    EXPECT_TRUE(screen->find(QStringLiteral("dim")).isVisible());

    // A click on the dim, away from the panel at the trailing edge.
    QQuickItem& dim = screen->find(QStringLiteral("dim"));
    screen->click(dim);
    screen->settle();
    EXPECT_FALSE(state().buying());
    EXPECT_FALSE(state().selling());
    EXPECT_FALSE(state().collecting());
    EXPECT_TRUE(testing::itemsNamed(screen->root(), QStringLiteral("sidePanel")).isEmpty());
    EXPECT_FALSE(dim.isVisible());
}

TEST_F(Shell, aNewBuyRequestBuildsAFreshPanel) {
    const auto screen = load();
    BuyRequest buy;
    buy.id = "buy-1";
    state().setBuying(buy);
    screen->settle();
    QQuickItem* first = testing::itemsNamed(screen->root(), QStringLiteral("sidePanel")).value(0);
    ASSERT_NE(first, nullptr);
    // Another panel under it changes nothing on screen.
    SellRequest sell;
    sell.id = "sell-1";
    state().setSelling(sell);
    screen->settle();
    EXPECT_EQ(testing::itemsNamed(screen->root(), QStringLiteral("sidePanel")).value(0), first);

    buy.id = "buy-2";
    state().setBuying(buy);
    screen->settle();
    const auto panels = testing::itemsNamed(screen->root(), QStringLiteral("sidePanel"));
    ASSERT_EQ(panels.size(), 1);
    EXPECT_NE(panels.front(), first);
    EXPECT_EQ(panels.front()->property("key").toString(), QStringLiteral("buy:buy-2"));
}

TEST_F(Shell, aClosedPanelSlidesOutBeforeItGoes) {
    const auto screen = load();
    const qreal edge = screen->find(QStringLiteral("routedArea")).width();
    BuyRequest buy;
    buy.id = "buy-1";
    state().setBuying(buy);
    screen->settle();
    QPointer<QQuickItem> panel = testing::itemsNamed(screen->root(), QStringLiteral("sidePanel")).value(0);
    ASSERT_TRUE(panel);
    EXPECT_DOUBLE_EQ(panel->x(), edge - 400);

    state().closeBuy();
    screen->step(std::chrono::milliseconds(48));
    ASSERT_TRUE(panel) << "it is still on its way out";
    EXPECT_GT(panel->x(), edge - 400);
    EXPECT_LT(panel->x(), edge);
    EXPECT_EQ(panel->property("kind").toString(), QStringLiteral("buy")) << "it leaves as it was";
    screen->settle();
    EXPECT_TRUE(testing::itemsNamed(screen->root(), QStringLiteral("sidePanel")).isEmpty());

    // Closing one panel over another: the one below slides in while the closed one leaves.
    SellRequest sell;
    sell.id = "sell-1";
    state().setSelling(sell);
    state().setBuying(buy);
    screen->settle();
    state().closeBuy();
    screen->step(std::chrono::milliseconds(48));
    auto panels = testing::itemsNamed(screen->root(), QStringLiteral("sidePanel"));
    ASSERT_EQ(panels.size(), 2);
    EXPECT_EQ(panels[0]->property("kind").toString(), QStringLiteral("buy"));
    EXPECT_EQ(panels[1]->property("kind").toString(), QStringLiteral("sell"));
    screen->settle();
    panels = testing::itemsNamed(screen->root(), QStringLiteral("sidePanel"));
    ASSERT_EQ(panels.size(), 1);
    EXPECT_EQ(panels.front()->property("key").toString(), QStringLiteral("sell:sell-1"));
    EXPECT_DOUBLE_EQ(panels.front()->x(), edge - 400);
}

// The error banner pushes the screen down rather than lying over its title, and gives the room
// back once dismissed.
TEST_F(Shell, theErrorBannerTakesItsOwnRoomAboveTheScreen) {
    const auto screen = load();
    QQuickItem& page = screen->find(QStringLiteral("screen"));
    QQuickItem& banner = screen->find(QStringLiteral("errorBanner"));
    const auto top = [](const QQuickItem& item) { return item.mapToScene(QPointF(0, 0)).y(); };
    screen->settle();
    const qreal unbannered = top(page);

    state().setLastError("Couldn't load markets. Check your internet connection.");
    screen->settle();
    ASSERT_TRUE(banner.isVisible());
    EXPECT_GE(top(page), top(banner) + banner.height()) << "the screen starts under the banner";
    EXPECT_DOUBLE_EQ(top(page) + page.height(), screen->root().height()) << "and still reaches the bottom";

    screen->click(screen->find(QStringLiteral("bannerAction")));
    screen->settle();
    EXPECT_DOUBLE_EQ(top(page), unbannered);
}

TEST_F(Shell, dismissClearsTheBanner) {
    const auto screen = load();
    QQuickItem& banner = screen->find(QStringLiteral("errorBanner"));
    EXPECT_FALSE(banner.isVisible());
    EXPECT_EQ(screen->find(QStringLiteral("banners")).height(), 0);

    state().setLastError("<b>Couldn't load markets.</b>");
    screen->settle();
    ASSERT_TRUE(banner.isVisible());
    QQuickItem& text = screen->find(QStringLiteral("bannerText"));
    EXPECT_EQ(text.property("text").toString(), QStringLiteral("<b>Couldn't load markets.</b>"));
    EXPECT_EQ(text.property("textFormat").toInt(), Qt::PlainText);

    state().setLastError("Another error");
    screen->settle();
    EXPECT_EQ(text.property("text").toString(), QStringLiteral("Another error"));

    screen->click(screen->find(QStringLiteral("bannerAction")));
    EXPECT_FALSE(state().lastError());
    screen->settle();
    EXPECT_FALSE(banner.isVisible());
    EXPECT_EQ(screen->find(QStringLiteral("banners")).height(), 0);
}

TEST_F(Shell, newAnalysisClearsTheLiveAnalysisAndFocusesTheQuestion) {
    for (const bool byKey : {false, true}) {
        LiveAnalysis live;
        live.prompt = "Will it rain?";
        state().setLive(live);
        state().setRoute(Route::live());
        const auto screen = load();
        screen->show();
        screen->settle();
        if (byKey) {
            QTest::keyClick(&screen->window(), Qt::Key_N, Qt::ControlModifier);
        } else {
            screen->click(screen->find(QStringLiteral("newAnalysis")));
        }
        EXPECT_FALSE(state().live());
        EXPECT_EQ(state().route(), Route::home());
        QQuickItem* field = nullptr;
        EXPECT_TRUE(eventually([&] {
            screen->step(std::chrono::milliseconds(16));
            const auto fields = testing::itemsNamed(screen->root(), QStringLiteral("questionField"));
            field = fields.value(0);
            return field && field->hasActiveFocus();
        })) << (byKey ? "Ctrl+N" : "click");
        screen->hide();
    }
}

TEST_F(Shell, aiStatusShowsTheDownloadAndItsPopover) {
    LocalModel model;
    model.id = "m";
    model.displayName = "Model";
    model.sizeBytes = 4000;
    state().setModelStatus(ModelStatus::downloading(model, 0));
    const auto screen = load();
    QQuickItem& ai = screen->find(QStringLiteral("aiStatus"));
    EXPECT_EQ(ai.property("system").toString(), QStringLiteral("arrow.down.circle"));
    EXPECT_DOUBLE_EQ(ai.property("ring").toDouble(), 0.02);
    EXPECT_TRUE(testing::itemsNamed(ai, QStringLiteral("ring")).value(0)->isVisible());

    screen->click(ai);
    screen->settle();
    QQuickItem& title = inWindow(*screen, QStringLiteral("aiTitle"));
    EXPECT_TRUE(title.isVisible());
    EXPECT_EQ(title.property("text").toString(), QStringLiteral("Ondrika AI is setting up"));
    EXPECT_DOUBLE_EQ(inWindow(*screen, QStringLiteral("aiBar")).property("value").toDouble(), 0);

    // A size of 0 divides by 1: finite.
    model.sizeBytes = 0;
    state().setModelStatus(ModelStatus::downloading(model, 5));
    EXPECT_DOUBLE_EQ(fixture.shell().aiProgress(), 5);

    state().setModelStatus(ModelStatus::ready(model));
    screen->settle();
    EXPECT_EQ(ai.property("system").toString(), QStringLiteral("cpu"));
    EXPECT_DOUBLE_EQ(ai.property("ring").toDouble(), 0);
    EXPECT_EQ(title.property("text").toString(), QStringLiteral("Ondrika AI is ready"));
    EXPECT_FALSE(inWindow(*screen, QStringLiteral("aiBar")).isVisible());

    for (const auto& status : {ModelStatus::checking(), ModelStatus::paused(model, "Network down")}) {
        state().setModelStatus(status);
        EXPECT_EQ(ai.property("system").toString(), QStringLiteral("arrow.down.circle"));
        EXPECT_DOUBLE_EQ(ai.property("ring").toDouble(), 0);
        EXPECT_EQ(fixture.shell().aiTitle(), QStringLiteral("Ondrika AI is setting up"));
    }

    // "AI settings…" closes the popover and asks for the settings window.
    QSignalSpy asked(&screen->root(), SIGNAL(settingsRequested(int)));
    screen->click(inWindow(*screen, QStringLiteral("aiSettings")));
    screen->settle();
    EXPECT_FALSE(screen->root().property("aiPopoverOpen").toBool());
    EXPECT_FALSE(title.isVisible());
    EXPECT_EQ(asked.count(), 1);
}

TEST_F(Shell, escapeClosesTheAIStatusPopover) {
    const auto screen = load();
    screen->show();
    screen->settle();
    screen->click(screen->find(QStringLiteral("aiStatus")));
    screen->settle();
    ASSERT_TRUE(screen->root().property("aiPopoverOpen").toBool());
    QPointer<QQuickItem> title = &inWindow(*screen, QStringLiteral("aiTitle"));
    ASSERT_TRUE(title->isVisible());
    screen->key(Qt::Key_Escape);
    screen->settle();
    EXPECT_FALSE(screen->root().property("aiPopoverOpen").toBool());
    EXPECT_TRUE(!title || !title->isVisible());
    screen->hide();
}

// The welcome sheet holds the keyboard: what is typed never reaches the question field behind it,
// Return presses Start and Escape closes it; neither starts an analysis.
TEST_F(Shell, theOnboardingSheetHoldsTheKeyboard) {
    for (const int closing : {int(Qt::Key_Return), int(Qt::Key_Escape)}) {
        awaitOnboarding();
        const auto screen = load();
        screen->show();
        screen->settle();
        QQuickItem& field = screen->find(QStringLiteral("questionField"));
        ASSERT_TRUE(eventually([&] { return field.hasActiveFocus(); }));
        state().setShowOnboarding(true);
        screen->settle();
        ASSERT_TRUE(inWindow(*screen, QStringLiteral("onboardingDone")).isVisible());
        for (const int key : {int(Qt::Key_W), int(Qt::Key_I), int(Qt::Key_N)})
            screen->key(key);
        EXPECT_FALSE(field.hasActiveFocus());
        EXPECT_EQ(field.property("text").toString(), QString());
        if (closing == Qt::Key_Escape) {
            // Tab goes round the sheet's one button.
            for (int press = 0; press < 3; ++press) {
                screen->key(Qt::Key_Tab);
                EXPECT_EQ(screen->window().activeFocusItem(), &inWindow(*screen, QStringLiteral("onboardingDone")));
            }
        }
        screen->key(closing);
        screen->settle();
        EXPECT_FALSE(state().showOnboarding()) << closing;
        EXPECT_EQ(state().settings().onboardingDone, closing == Qt::Key_Return);
        EXPECT_FALSE(state().live()) << "nothing was analysed";
        EXPECT_EQ(field.property("text").toString(), QString());
        screen->hide();
    }
}

// At a first start the sheet is up before the home screen is built, and the question field that
// asks for the keyboard when it is built does not take it from the sheet.
TEST_F(Shell, theOnboardingSheetKeepsTheKeyboardFromAFieldBehindItThatAsksForIt) {
    awaitOnboarding();
    state().setShowOnboarding(true);
    const auto screen = load();
    screen->show();
    screen->settle();
    QQuickItem& field = screen->find(QStringLiteral("questionField"));
    ASSERT_TRUE(inWindow(*screen, QStringLiteral("onboardingDone")).isVisible());
    // The field asks for the keyboard as it does when the screen under the sheet is built.
    field.forceActiveFocus();
    screen->settle();
    for (const int key : {int(Qt::Key_W), int(Qt::Key_I), int(Qt::Key_N)})
        screen->key(key);
    EXPECT_FALSE(field.hasActiveFocus());
    EXPECT_EQ(field.property("text").toString(), QString());
    screen->key(Qt::Key_Return);
    screen->settle();
    EXPECT_FALSE(state().showOnboarding());
    EXPECT_TRUE(state().settings().onboardingDone) << "Return pressed Start";
    EXPECT_FALSE(state().live()) << "nothing was analysed";
    screen->hide();
}

// A window that is not active gives the keyboard to none of its fields, even when the page judges
// its focus lost (as it does when the window goes behind another application's or to the tray):
// a focused field would blink its text cursor there, waking the program twice a second. Active
// again, it has its field back.
TEST_F(Shell, aWindowThatIsNotActiveFocusesNothingUntilItIsActiveAgain) {
    state().setShowOnboarding(false);
    state().setRoute(Route::home());
    const auto screen = load();
    screen->show();
    screen->settle();
    QQuickItem& field = screen->find(QStringLiteral("questionField"));
    ASSERT_TRUE(eventually([&] { return field.hasActiveFocus(); }));

    // Another window takes the keyboard and goes: no window of the program has it now, as when
    // another application's window is in front.
    auto other = std::make_unique<QWindow>();
    other->resize(200, 100);
    other->show();
    other->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(other.get()));
    other.reset();
    screen->settle();
    ASSERT_EQ(QGuiApplication::focusWindow(), nullptr);
    QMetaObject::invokeMethod(&screen->root(), "takeLostFocus");
    screen->settle();
    EXPECT_EQ(screen->window().activeFocusItem(), nullptr);
    EXPECT_FALSE(field.hasActiveFocus());

    screen->window().requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&screen->window()));
    EXPECT_TRUE(eventually([&] { return field.hasActiveFocus(); }));
    screen->hide();
}

// The welcome sheet draws round corners over the dimmed window: its view does not square them off.
TEST_F(Shell, theOnboardingSheetIsRoundOverADimmedWindow) {
    state().setShowOnboarding(false);
    state().setRoute(Route::home());
    const auto screen = load();
    screen->show();
    screen->settle();
    const QImage before = screen->render();
    state().setShowOnboarding(true);
    screen->settle();
    const QQuickItem& view = inWindow(*screen, QStringLiteral("onboardingView"));
    const QImage shown = screen->render();
    EXPECT_TRUE(testing::dimmedAt(before, shown, QPoint(4, 4))) << "the window behind is dimmed";
    const QColor canvas = screen->singleton("Colors").property("canvas").value<QColor>();
    const QPointF corner = view.mapToScene(QPointF(1, 1)) * shown.devicePixelRatio();
    EXPECT_NE(QColor(shown.pixel(corner.toPoint())).rgb(), canvas.rgb()) << "the corner is square";
    screen->hide();
}

// An open side panel is modal: Tab keeps the focus inside it, the page under the dim takes no
// hover, and Escape closes the panel.
TEST_F(Shell, aSidePanelHoldsTheKeyboardAndThePageBehindTakesNoHover) {
    state().setRoute(Route::home());
    const auto screen = load();
    screen->show();
    screen->settle();
    QQuickItem* panel = &openBuyPanel(*screen);
    // Round the panel's controls and past them, each way.
    for (int press = 0; press < 80; ++press) {
        screen->key(press < 40 ? Qt::Key_Tab : Qt::Key_Backtab);
        QQuickItem* focused = screen->window().activeFocusItem();
        ASSERT_NE(focused, nullptr);
        EXPECT_TRUE(panel->isAncestorOf(focused)) << "press " << press << " focused " << focused->metaObject()->className();
    }

    // A button of the home page under the dim, away from the panel.
    const QQuickItem& routed = screen->find(QStringLiteral("routedArea"));
    QQuickItem* under = nullptr;
    for (QQuickItem* item : testing::itemsBelow(screen->find(QStringLiteral("screen")))) {
        if (!item->isVisible() || !item->property("highlighted").isValid()) continue;
        const QPointF centre = testing::windowCentre(*item);
        if (centre.x() < routed.mapToScene(QPointF(routed.width() - 420, 0)).x() && centre.y() < screen->window().height() - 10) {
            under = item;
            break;
        }
    }
    ASSERT_NE(under, nullptr);
    screen->hover(*under);
    screen->settle();
    EXPECT_FALSE(under->property("highlighted").toBool());

    screen->key(Qt::Key_Escape);
    screen->settle();
    EXPECT_FALSE(state().buying());
    EXPECT_TRUE(testing::itemsNamed(screen->root(), QStringLiteral("sidePanel")).isEmpty());
    screen->hide();
}

// Closing a side panel, however it closes, gives the keyboard back to the control that opened it.
TEST_F(Shell, aClosedSidePanelGivesTheFocusBackToItsOpener) {
    enum class Closing { escape, closeButton, dimClick, action };
    for (const Closing closing : {Closing::escape, Closing::closeButton, Closing::dimClick, Closing::action}) {
        SCOPED_TRACE(static_cast<int>(closing));
        state().setRoute(Route::home());
        const auto screen = load();
        screen->show();
        screen->settle();
        // A button of the page, as the one that asked for the panel.
        QQuickItem* opener = nullptr;
        for (QQuickItem* item : testing::itemsBelow(screen->find(QStringLiteral("screen")))) {
            if (item->isVisible() && item->isEnabled() && item->activeFocusOnTab() && item->property("highlighted").isValid()) {
                opener = item;
                break;
            }
        }
        ASSERT_NE(opener, nullptr);
        opener->forceActiveFocus(Qt::TabFocusReason);
        ASSERT_TRUE(opener->hasActiveFocus());
        QQuickItem& panel = openBuyPanel(*screen);
        ASSERT_FALSE(opener->hasActiveFocus());
        switch (closing) {
        case Closing::escape: screen->key(Qt::Key_Escape); break;
        case Closing::closeButton: screen->click(*testing::itemsNamed(panel, QStringLiteral("closeButton")).front()); break;
        case Closing::dimClick: screen->click(screen->find(QStringLiteral("dim"))); break;
        case Closing::action: state().setBuying(std::nullopt); break;
        }
        screen->settle();
        ASSERT_FALSE(state().buying());
        EXPECT_TRUE(eventually([&] { return opener->hasActiveFocus(); }));
        screen->hide();
    }
}

// The AI status popover, closed by Escape or by its own link, and the welcome sheet, closed by Escape
// or Start, give the keyboard back to what held it before they opened.
TEST_F(Shell, aClosedPopoverOrSheetGivesTheFocusBack) {
    for (const int closing : {int(Qt::Key_Escape), int(Qt::Key_Return)}) {
        SCOPED_TRACE(closing);
        const auto screen = load();
        screen->show();
        screen->settle();
        QQuickItem& button = screen->find(QStringLiteral("aiStatus"));
        button.forceActiveFocus(Qt::TabFocusReason);
        screen->key(Qt::Key_Return);
        screen->settle();
        ASSERT_TRUE(screen->root().property("aiPopoverOpen").toBool());
        ASSERT_FALSE(button.hasActiveFocus());
        if (closing == Qt::Key_Escape) {
            screen->key(Qt::Key_Escape);
        } else {
            screen->click(inWindow(*screen, QStringLiteral("aiSettings")));
        }
        screen->settle();
        ASSERT_FALSE(screen->root().property("aiPopoverOpen").toBool());
        EXPECT_TRUE(eventually([&] { return button.hasActiveFocus(); }));
        screen->hide();
    }
    for (const int closing : {int(Qt::Key_Escape), int(Qt::Key_Return)}) {
        SCOPED_TRACE(closing);
        awaitOnboarding();
        const auto screen = load();
        screen->show();
        screen->settle();
        QQuickItem& button = screen->find(QStringLiteral("newAnalysis"));
        button.forceActiveFocus(Qt::TabFocusReason);
        state().setShowOnboarding(true);
        screen->settle();
        ASSERT_FALSE(button.hasActiveFocus());
        screen->key(closing);
        screen->settle();
        ASSERT_FALSE(state().showOnboarding());
        EXPECT_TRUE(eventually([&] { return button.hasActiveFocus(); }));
        screen->hide();
    }
}

TEST_F(Shell, showingTheWindowAgainLaunchesNothingMore) {
    const auto screen = load();
    EXPECT_EQ(fixture.launches(), 0);  // hidden: nothing launched
    screen->show();
    screen->settle();
    EXPECT_EQ(fixture.launches(), 1);
    for (int again = 0; again < 2; ++again) {
        screen->hide();
        screen->show();
        screen->settle();
    }
    EXPECT_EQ(fixture.launches(), 1);
}

TEST_F(Shell, theStateLaunchesAtTheFirstShowingOnlyAndItsMarketsAreReadOnce) {
    AppSettings settings = state().settings();
    settings.provider = AIProviderChoice::off;  // no model download here
    state().setSettings(settings);
    std::optional<QCoro::Task<>> launching;
    ondrika::Shell::Options options;
    options.launch = [&] { launching.emplace(state().launch()); };
    ondrika::Shell shell(state(), std::move(options));
    LoadedScreen screen(rootView, QSize(1280, 860), {{QStringLiteral("shell"), QVariant::fromValue(&shell)}});
    const auto marketReads = [&] { return fixture.world().polymarket().server().requests("/markets").size(); };
    EXPECT_EQ(marketReads(), 0u) << "nothing before the window shows";

    screen.show();
    screen.settle();
    ASSERT_TRUE(eventually([&] { return launching && launching->isReady(); }));
    const std::size_t launched = marketReads();
    EXPECT_GE(launched, 1u);
    EXPECT_TRUE(state().marketsUpdatedAt());
    for (int again = 0; again < 2; ++again) {
        screen.hide();
        screen.show();
        screen.settle();
    }
    QTest::qWait(200);
    EXPECT_EQ(marketReads(), launched) << "a second showing starts no second launch";
}

TEST_F(Shell, theOnboardingSheetFollowsTheStateAndLowersItWhenClosed) {
    state().setShowOnboarding(false);
    const auto screen = load();
    EXPECT_TRUE(testing::itemsNamed(*screen->window().contentItem(), QStringLiteral("onboardingDone")).isEmpty());
    state().setShowOnboarding(true);
    screen->settle();
    // The sheet's content is built while it shows and may go with it.
    QPointer<QQuickItem> done = &inWindow(*screen, QStringLiteral("onboardingDone"));
    ASSERT_TRUE(done->isVisible());
    screen->click(*done);
    screen->settle();
    EXPECT_FALSE(state().showOnboarding());
    EXPECT_TRUE(!done || !done->isVisible());
}

// The tests that open the settings window, a suite of their own: the sanitizer build reads the
// stacks of what they leave behind in Qt's picture cache with its slow unwinder, which the rest of
// the frame's tests do without.
class ShellSettingsWindow : public Shell {};

TEST_F(ShellSettingsWindow, theMainWindowOpensAtItsSizeInstallsTheOpenerAndOpensSettingsOnCtrlComma) {
    QObject opener;
    QQmlApplicationEngine engine;
    QQuickWindow* window = loadMain(engine, opener);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->title(), QStringLiteral("Ondrika"));
    EXPECT_EQ(window->size(), QSize(1280, 860));
    EXPECT_EQ(window->minimumSize(), QSize(960, 640));
    // It shows itself, and the first showing launches.
    EXPECT_TRUE(eventually([&] { return fixture.launches() == 1; }));

    const int links = qmlTypeId("Ondrika.Design", 1, 0, "Links");
    EXPECT_EQ(engine.singletonInstance<QObject*>(links)->property("opener").value<QObject*>(), &opener);

    // The settings window is built the first time it is asked for, over the main window.
    const auto settingsWindow = [&] { return window->findChild<QQuickWindow*>(QStringLiteral("settingsWindow")); };
    EXPECT_EQ(settingsWindow(), nullptr);
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, Qt::Key_Comma, Qt::ControlModifier);
    ASSERT_TRUE(eventually([&] { return settingsWindow() != nullptr && settingsWindow()->isVisible(); }));
    QQuickWindow* settings = settingsWindow();
    EXPECT_EQ(settings->transientParent(), window);
    // A key typed and never sent is gone once the window closes: the window itself is kept.
    const auto inSettings = [&](const QString& name) {
        const auto items = testing::itemsNamed(*settings->contentItem(), name);
        return items.isEmpty() ? nullptr : items.first();
    };
    ASSERT_NE(inSettings(QStringLiteral("settingsView")), nullptr);
    inSettings(QStringLiteral("settingsView"))->setProperty("tab", 2);
    const auto typedKey = [&] {
        QQuickItem* field = inSettings(QStringLiteral("tradeKeyInput"));
        return field ? field->property("text").toString() : QStringLiteral("(no field)");
    };
    ASSERT_TRUE(eventually([&] { return typedKey() != QStringLiteral("(no field)"); }));
    inSettings(QStringLiteral("tradeKeyInput"))->setProperty("text", QStringLiteral("0xtyped"));
    // Closed and asked for again, the same window shows.
    settings->close();
    EXPECT_FALSE(settings->isVisible());
    EXPECT_TRUE(eventually([&] { return typedKey().isEmpty(); })) << typedKey().toStdString();
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_TRUE(eventually([&] { return settings->isVisible(); }));
    EXPECT_EQ(settingsWindow(), settings);
    settings->close();
    window->close();
}

// The copy-trading card's rules button opens the settings on the Trading tab; Escape and Ctrl+W
// close the settings window, and Ctrl+, opens it again on its start tab.
TEST_F(ShellSettingsWindow, theCopyRulesOpenTradingSettingsAndTheKeyboardClosesThem) {
    state().setRoute(Route::whales());
    QObject opener;
    QQmlApplicationEngine engine;
    QQuickWindow* window = loadMain(engine, opener);
    ASSERT_NE(window, nullptr);
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QQuickItem* rules = nullptr;
    ASSERT_TRUE(eventually([&] {
        rules = testing::itemsNamed(*window->contentItem(), QStringLiteral("copySettings")).value(0);
        return rules && rules->isVisible() && rules->width() > 0;
    }));
    const QPointF at = testing::windowCentre(*rules);
    ASSERT_TRUE(QRectF(QPointF(), window->size()).contains(at));
    QTest::mouseClick(window, Qt::LeftButton, {}, at.toPoint());
    const auto settingsWindow = [&] { return window->findChild<QQuickWindow*>(QStringLiteral("settingsWindow")); };
    ASSERT_TRUE(eventually([&] { return settingsWindow() != nullptr && settingsWindow()->isVisible(); }));
    QQuickWindow* settings = settingsWindow();
    const auto tab = [&] { return testing::itemsNamed(*settings->contentItem(), QStringLiteral("settingsView")).value(0)->property("tab").toInt(); };
    EXPECT_EQ(tab(), 2) << "Trading";

    struct Closing {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    for (const Closing closing : {Closing{Qt::Key_Escape, Qt::NoModifier}, Closing{Qt::Key_W, Qt::ControlModifier}}) {
        settings->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(settings));
        QTest::keyClick(settings, closing.key, closing.modifiers);
        EXPECT_TRUE(eventually([&] { return !settings->isVisible(); })) << closing.key;
        window->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window, Qt::Key_Comma, Qt::ControlModifier);
        ASSERT_TRUE(eventually([&] { return settings->isVisible(); }));
        EXPECT_EQ(tab(), 1) << "Ctrl+, opens on the start tab";
    }
    settings->close();
    window->close();
}

}  // namespace
}  // namespace ondrika
