// The tray's popup (the menu-bar popover) off screen over a real state on a fixture data folder
// and the fake world, and the tray's actions called as plain functions (the icon itself needs a
// tray host, which an off-screen desktop does not have).
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <chrono>
#include <memory>

#include "app/shell/shell_module.h"
#include "app/shell/tray.h"
#include "app/presenters/tray/menu_bar_presenter.h"
#include "app/support/fixture_state.h"
#include "app/support/loaded_screen.h"

namespace ondrika {
namespace {

using testing::FixtureState;
using testing::LoadedScreen;

const QUrl popoverSource(QStringLiteral("qrc:/qt/qml/Ondrika/Views/tray/MenuBarPopover.qml"));

// Every request the fake world's venues have seen.
std::size_t venueRequests(testing::FakeWorld& world) {
    return world.polymarket().server().requests().size() + world.kalshi().server().requests().size() +
           world.polymarketUS().server().requests().size() + world.clob().server().requests().size();
}

class TrayPopup : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        QQmlEngine engine;
        addShellModule(engine);
    }
    std::unique_ptr<LoadedScreen> load(FixtureState& over) {
        return std::make_unique<LoadedScreen>(popoverSource, QSize(360, 760),
                                              QVariantMap{{QStringLiteral("shell"), QVariant::fromValue(&over.shell())}});
    }
    static MenuBarPresenter& menuOf(const LoadedScreen& screen) {
        return *qvariant_cast<MenuBarPresenter*>(screen.root().property("menu"));
    }
    static QString textOf(const LoadedScreen& screen, const QString& name) {
        return screen.find(name).property("text").toString();
    }
    // Everything the state had open when the popup opened: times fresh enough to reload nothing.
    static void fresh(AppState& state) {
        state.setMarketsUpdatedAt(FixtureState::now - std::chrono::seconds(30));
        state.setMenuBarUpdatedAt(FixtureState::now - std::chrono::seconds(30));
    }
};

TEST_F(TrayPopup, aFreshStartShowsTheWalletPromptAndZeroTiles) {
    FixtureState fixture(QStringLiteral("fresh"));
    const auto screen = load(fixture);
    EXPECT_TRUE(screen->find(QStringLiteral("walletPrompt")).isVisible());
    EXPECT_FALSE(screen->find(QStringLiteral("positionsSection")).isVisible());
    const auto tiles = testing::itemsNamed(screen->root(), QStringLiteral("tileValue"));
    ASSERT_EQ(tiles.size(), 3);
    EXPECT_EQ(tiles[0]->property("text").toString(), QStringLiteral("0"));
    EXPECT_EQ(tiles[1]->property("text").toString(), QStringLiteral("\u2013"));
    EXPECT_EQ(tiles[2]->property("text").toString(), QStringLiteral("0"));
    for (const char* section : {"watchingSection", "mistakesSection", "picksSection", "practiceSection", "walletsSection"}) {
        EXPECT_FALSE(screen->find(QString::fromUtf8(section)).isVisible()) << section;
    }
    EXPECT_EQ(textOf(*screen, QStringLiteral("aiText")), QStringLiteral("AI setting up"));
    EXPECT_FALSE(screen->find(QStringLiteral("updated")).isVisible());

    // The prompt opens the main window on the portfolio.
    QSignalSpy wanted(&menuOf(*screen), &MenuBarPresenter::mainWindowWanted);
    screen->click(screen->find(QStringLiteral("walletPrompt")));
    EXPECT_EQ(wanted.count(), 1);
    EXPECT_EQ(fixture.state().route(), Route::portfolio());
}

TEST_F(TrayPopup, watchedMarketsShowFiveWithASliverForZeroAndPinsFollowTheSettings) {
    FixtureState fixture(QStringLiteral("busy"));
    AppState& state = fixture.state();
    const Market first = state.reports().front().market;
    state.setLivePrices({{first.id(), 0.0}});
    const auto screen = load(fixture);
    const auto rows = testing::itemsNamed(screen->root(), QStringLiteral("watchedRow"));
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(textOf(*screen, QStringLiteral("tileValue")), QStringLiteral("5"));
    const auto fills = testing::itemsNamed(*rows.front(), QStringLiteral("barFill"));
    ASSERT_EQ(fills.size(), 1);
    EXPECT_DOUBLE_EQ(fills.front()->width(), 3) << "a market at 0 keeps a sliver";
    EXPECT_EQ(testing::itemsNamed(*rows.front(), QStringLiteral("watchedPrice")).front()->property("text").toString(),
              QStringLiteral("0%"));

    AppSettings settings = state.settings();
    settings.menuBar = "positions";
    state.setSettings(settings);
    screen->click(*testing::itemsNamed(*rows.front(), QStringLiteral("pin")).front());
    screen->settle();
    EXPECT_EQ(state.settings().pinnedMarketID, first.id());
    EXPECT_EQ(state.settings().menuBar, "auto");
    EXPECT_EQ(screen->find(QStringLiteral("modePicker")).property("currentIndex").toInt(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !state.menuBarRefreshing(); }, 20000));
}

TEST_F(TrayPopup, theProfitIsShownOnceInOneFormatAndAMarketLineStays) {
    FixtureState fixture(QStringLiteral("busy"));
    AppState& state = fixture.state();
    fresh(state);
    AppSettings settings = state.settings();
    settings.myWallet = "0x7a3f9c1e5b2d4a6f8e0c1b3d5f7a9c2e4b6d8f0a";
    settings.menuBar = "positions";
    state.setSettings(settings);
    WalletPosition held;
    held.tokenID = "token-1";
    held.marketTitle = "Will the Fed cut rates in March?";
    held.outcome = "Yes";
    held.currentPrice = 0.4;
    held.currentValue = 52;
    held.totalPnL = 14.8;
    state.setMyPositions({held});
    const auto screen = load(fixture);
    ASSERT_EQ(state.menuBarText(), "+$15") << "the tray's own label stays short";
    EXPECT_EQ(textOf(*screen, QStringLiteral("positionsProfit")), QStringLiteral("+$14.80"));
    EXPECT_FALSE(screen->find(QStringLiteral("menuBarText")).isVisible()) << "no second, rounded copy of it";

    settings.menuBar = "pinned";
    state.setSettings(settings);
    screen->settle();
    ASSERT_TRUE(state.menuBarText().has_value());
    EXPECT_TRUE(screen->find(QStringLiteral("menuBarText")).isVisible()) << "a market's line is no copy";
    EXPECT_EQ(textOf(*screen, QStringLiteral("menuBarText")), QString::fromStdString(*state.menuBarText()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !state.menuBarRefreshing(); }, 20000));
}

TEST_F(TrayPopup, anAskOfOnlySpacesStartsNothingButWantsTheWindowAndClears) {
    FixtureState fixture(QStringLiteral("busy"));
    fixture.state().setRoute(Route::engine());
    const auto screen = load(fixture);
    QSignalSpy wanted(&menuOf(*screen), &MenuBarPresenter::mainWindowWanted);
    QQuickItem& field = screen->find(QStringLiteral("askField"));
    field.forceActiveFocus();
    field.setProperty("text", QStringLiteral("   "));
    screen->key(Qt::Key_Return);
    EXPECT_EQ(wanted.count(), 1);
    EXPECT_EQ(field.property("text").toString(), QString());
    EXPECT_FALSE(fixture.state().live());
    EXPECT_EQ(fixture.state().route(), Route::engine());
}

// The ask field is a place to click: it has the height of its line, and a click gives it the keyboard.
TEST_F(TrayPopup, theAskFieldHasItsLinesHeightAndAClickFocusesIt) {
    FixtureState fixture(QStringLiteral("busy"));
    fresh(fixture.state());
    const auto screen = load(fixture);
    screen->show();
    screen->settle();
    QQuickItem& field = screen->find(QStringLiteral("askField"));
    EXPECT_GE(field.height(), 14.0);
    screen->click(field);
    screen->settle();
    EXPECT_TRUE(field.hasActiveFocus());
    screen->hide();
}

TEST_F(TrayPopup, iconOnlyIsStoredAsOff) {
    FixtureState fixture(QStringLiteral("busy"));
    const auto screen = load(fixture);
    QQuickItem& picker = screen->find(QStringLiteral("modePicker"));
    EXPECT_EQ(picker.property("count").toInt(), 4);
    QMetaObject::invokeMethod(&picker, "activated", Q_ARG(int, 3));
    EXPECT_EQ(fixture.state().settings().menuBar, "off");
    EXPECT_EQ(picker.property("currentIndex").toInt(), 3);
    EXPECT_EQ(textOf(*screen, QStringLiteral("menuBarText")), QString()) << "the line goes with the mode";
}

TEST_F(TrayPopup, outsideTextIsPlain) {
    FixtureState fixture(QStringLiteral("busy"));
    AppState& state = fixture.state();
    AppSettings settings = state.settings();
    settings.myWallet = "0xabc";
    state.setSettings(settings);
    state.setMyPositionsError("<b>Couldn't load</b>");
    const auto screen = load(fixture);
    QQuickItem& message = screen->find(QStringLiteral("positionsMessage"));
    EXPECT_EQ(message.property("text").toString(), QStringLiteral("<b>Couldn't load</b>"));
    EXPECT_EQ(message.property("textFormat").toInt(), Qt::PlainText);
}

class TrayActions : public TrayPopup {
protected:
    void SetUp() override {
        addShellModule(engine);
        window.resize(640, 480);
    }
    FixtureState fixture{QStringLiteral("busy")};
    QQmlEngine engine;
    QQuickWindow window;
    int quits = 0;
    Tray::Options counting() {
        Tray::Options options;
        options.quit = [this] { ++quits; };
        return options;
    }
};

TEST_F(TrayActions, closingTheLastWindowQuitsOnlyWithoutATray) {
    Tray tray(fixture.state(), engine, window, counting());
    EXPECT_FALSE(tray.hosted());
    tray.lastWindowClosed();
    EXPECT_EQ(quits, 1) << "nothing could show the window again";
    tray.setHosted(true);
    tray.lastWindowClosed();
    EXPECT_EQ(quits, 1) << "the tray keeps the program";
    tray.quit();
    EXPECT_EQ(quits, 2);
}

TEST_F(TrayActions, openShowsTheMainWindowOnItsScreenAndTheQuitButtonQuits) {
    fresh(fixture.state());
    fixture.state().setRoute(Route::engine());
    Tray tray(fixture.state(), engine, window, counting());
    tray.showMain();
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isActive(); }, 20000));
    EXPECT_EQ(fixture.state().route(), Route::engine()) << "the screen stays";

    window.hide();
    tray.togglePopup(QRect(100, 0, 24, 24));
    QQuickWindow* popup = tray.popup();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->width(), 360);
    EXPECT_EQ(popup->position().y(), 24) << "under the icon";
    // A tile brings the window forward on its screen and puts the popup away.
    QQuickItem* picks = testing::itemsNamed(*popup->contentItem(), QStringLiteral("tilePicks")).value(0);
    ASSERT_NE(picks, nullptr);
    QMetaObject::invokeMethod(picks, "clicked");
    EXPECT_EQ(fixture.state().route(), Route::picks());
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(popup->isVisible());

    tray.togglePopup();
    EXPECT_TRUE(popup->isVisible());
    tray.togglePopup();
    EXPECT_FALSE(popup->isVisible());

    tray.menu().quit();
    EXPECT_EQ(quits, 1);
}

TEST_F(TrayActions, openingThePopupWithinTheWindowsSendsNothing) {
    fresh(fixture.state());
    Tray tray(fixture.state(), engine, window, counting());
    tray.togglePopup();
    ASSERT_TRUE(tray.popup() && tray.popup()->isVisible());
    QTest::qWait(100);
    EXPECT_EQ(venueRequests(fixture.world()), 0u);
    EXPECT_FALSE(fixture.state().menuBarRefreshing());
}

}  // namespace
}  // namespace ondrika
