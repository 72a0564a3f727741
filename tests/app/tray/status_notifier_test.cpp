// The tray item over D-Bus, against a stand-in watcher that is also the host (of the AppIndicator
// kind, which draws the label beside the icon), on a private session bus of its own
// (tests/support/with-session-bus.sh): what the host reads of the item as the menu bar's line
// changes, and what the host's clicks do.
#include <gtest/gtest.h>

#include <QtDBus/QDBusConnection>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QSystemTrayIcon>

#include "app/shell/shell_module.h"
#include "app/shell/status_notifier_item.h"
#include "app/shell/tray.h"
#include "app/shell/tray_icon.h"
#include "app/presenters/tray/menu_bar_presenter.h"
#include "app/support/fixture_state.h"
#include "app/support/private_bus.h"

namespace ondrika {
namespace {

using testing::FixtureState;
using testing::StandInService;

StandInService standInTray(const QStringList& arguments = {}) {
    return StandInService(QStringLiteral(ONDRIKA_FAKE_STATUS_WATCHER), StatusNotifierItem::watcherService,
                          QStringLiteral("/StatusNotifierWatcher"), arguments);
}

// Waits (running the event loop, so the item answers the host) until the host's list ends with `last`.
bool hostHasRead(const StandInService& host, const char* list, const QString& last) {
    return QTest::qWaitFor(
        [&] {
            const QStringList seen = host.texts(QString::fromLatin1(list));
            return !seen.isEmpty() && seen.back() == last;
        },
        20000);
}

class StatusNotifier : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        QQmlEngine engine;
        addShellModule(engine);
    }
    void SetUp() override {
        addShellModule(engine);
        window.resize(640, 480);
    }
    FixtureState fixture{QStringLiteral("busy")};
    QQmlEngine engine;
    QQuickWindow window;
};

TEST_F(StatusNotifier, theHostReadsTheMenuBarLineAsTheLabelBesideTheIconAndAsTheTooltipAsItChanges) {
    REQUIRE_PRIVATE_SESSION_BUS();
    const StandInService host = standInTray();
    ASSERT_TRUE(host.ready());
    EXPECT_TRUE(StatusNotifierItem::hostPresent());

    AppState& state = fixture.state();
    Tray tray(state, engine, window);
    StatusNotifierItem item(QStringLiteral("ondrika"), QStringLiteral("Ondrika"));
    ASSERT_TRUE(tray.attach(item));
    EXPECT_TRUE(tray.hosted()) << "closing the window keeps the program";
    EXPECT_TRUE(item.serviceName().startsWith(QStringLiteral("org.kde.StatusNotifierItem-")));

    // The line the menu bar shows for the busy folder: its newest analysis, as the popup shows it.
    const QString line = QString::fromStdString(state.menuBarText().value_or(""));
    ASSERT_FALSE(line.isEmpty());
    EXPECT_EQ(tray.menu().menuBarText(), line);
    ASSERT_TRUE(hostHasRead(host, "Labels", line));
    EXPECT_EQ(host.texts(QStringLiteral("Items")), QStringList{item.serviceName()});
    ASSERT_TRUE(hostHasRead(host, "ToolTips", QStringLiteral("Ondrika|") + line));

    // "Icon only": the label goes, and the host is told.
    AppSettings settings = state.settings();
    settings.menuBar = "off";
    state.setSettings(settings);
    ASSERT_TRUE(hostHasRead(host, "Labels", QString()));
    ASSERT_TRUE(hostHasRead(host, "ToolTips", QStringLiteral("Ondrika|")));

    // Back to automatic, after a price move: the new line.
    const Market market = state.reports().front().market;
    state.setLivePrices({{market.id(), market.leadPrice() + 0.07}});
    settings.menuBar = "auto";
    state.setSettings(settings);
    const QString moved = QString::fromStdString(state.menuBarText().value_or(""));
    ASSERT_FALSE(moved.isEmpty());
    EXPECT_NE(moved, line);
    ASSERT_TRUE(hostHasRead(host, "Labels", moved));
    EXPECT_EQ(host.texts(QStringLiteral("Labels")), (QStringList{line, QString(), moved}))
        << "each change is read once";
}

TEST_F(StatusNotifier, theHostsClickTogglesThePopupAndItsMenuRequestReachesTheProgram) {
    REQUIRE_PRIVATE_SESSION_BUS();
    const StandInService host = standInTray();
    ASSERT_TRUE(host.ready());
    fixture.state().setMarketsUpdatedAt(FixtureState::now);
    fixture.state().setMenuBarUpdatedAt(FixtureState::now);
    Tray tray(fixture.state(), engine, window);
    StatusNotifierItem item(QStringLiteral("ondrika"), QStringLiteral("Ondrika"));
    ASSERT_TRUE(tray.attach(item));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !host.texts(QStringLiteral("Items")).isEmpty(); }, 20000));

    host.ask(QStringLiteral("Click"), {QStringLiteral("Activate"), 200, 0});
    ASSERT_TRUE(QTest::qWaitFor([&] { return tray.popup() && tray.popup()->isVisible(); }, 20000));

    QSignalSpy menu(&item, &StatusNotifierItem::contextMenuRequested);
    host.ask(QStringLiteral("Click"), {QStringLiteral("ContextMenu"), 40, 12});
    ASSERT_TRUE(menu.wait(20000));
    EXPECT_EQ(menu.front().front().toPoint(), QPoint(40, 12));

    host.ask(QStringLiteral("Click"), {QStringLiteral("Activate"), 200, 0});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !tray.popup()->isVisible(); }, 20000)) << "a second click closes it";
}

// Where a host shows items, the program's tray is our own item, not Qt's icon: the host reads the
// menu bar's line from it as the label beside the icon, and closing the window keeps the program.
TEST_F(StatusNotifier, theProgramsTrayIsItsOwnItemWhereAHostShowsItems) {
    REQUIRE_PRIVATE_SESSION_BUS();
    const StandInService host = standInTray();
    ASSERT_TRUE(host.ready());
    Tray tray(fixture.state(), engine, window);
    const std::unique_ptr<TrayIcon> icon = TrayIcon::make(tray);
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(tray.hosted());
    const QString line = tray.menu().menuBarText();
    ASSERT_FALSE(line.isEmpty());
    ASSERT_TRUE(hostHasRead(host, "Labels", line)) << "a label only our item carries";
    EXPECT_EQ(host.texts(QStringLiteral("Items")).size(), 1);
}

// When the bus refuses the item (here: its object path is taken), the tray is not hosted by it:
// Qt's icon stands in where Qt finds a tray, and otherwise there is none and closing the window
// ends the program.
TEST_F(StatusNotifier, anItemTheBusRefusesLeavesTheTrayToQtsIconOrToNone) {
    REQUIRE_PRIVATE_SESSION_BUS();
    const StandInService host = standInTray();
    ASSERT_TRUE(host.ready());
    QObject taken;
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.registerObject(QStringLiteral("/StatusNotifierItem"), &taken));
    {
        Tray tray(fixture.state(), engine, window);
        StatusNotifierItem item(QStringLiteral("ondrika"), QStringLiteral("Ondrika"));
        EXPECT_FALSE(tray.attach(item));
        EXPECT_FALSE(tray.hosted()) << "the item is on no bus";
    }
    {
        Tray tray(fixture.state(), engine, window);
        const bool qtTray = QSystemTrayIcon::isSystemTrayAvailable();
        const std::unique_ptr<TrayIcon> icon = TrayIcon::make(tray);
        EXPECT_EQ(icon != nullptr, qtTray);
        EXPECT_EQ(tray.hosted(), qtTray) << "hosted only where an icon shows";
    }
    bus.unregisterObject(QStringLiteral("/StatusNotifierItem"));
}

TEST(StatusNotifierHost, isPresentOnlyWhenAWatcherSaysAHostShowsTheItems) {
    REQUIRE_PRIVATE_SESSION_BUS();
    EXPECT_FALSE(StatusNotifierItem::hostPresent()) << "no watcher on the bus";
    {
        const StandInService watcherAlone = standInTray({QStringLiteral("--no-host")});
        ASSERT_TRUE(watcherAlone.ready());
        EXPECT_FALSE(StatusNotifierItem::hostPresent());
    }
    const StandInService host = standInTray();
    ASSERT_TRUE(host.ready());
    EXPECT_TRUE(StatusNotifierItem::hostPresent());
}

}  // namespace
}  // namespace ondrika
