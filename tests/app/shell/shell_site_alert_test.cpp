// The report's alert when the market's page cannot be opened, in the main window: it is modal like
// the window's other sheets. The page and the top bar behind it are out of a screen reader's reach
// and take neither the keyboard nor the pointer, Return presses its default button, Escape cancels,
// and the keyboard goes back to "Open on Polymarket" however the alert closes.
#include <gtest/gtest.h>

#include <QtGui/QAccessible>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <stdexcept>

#include "app/shell/shell.h"
#include "app/shell/shell_module.h"
#include "app/support/accessibility_check.h"
#include "app/support/fixture_state.h"
#include "app/support/loaded_screen.h"
#include "app/support/screens.h"
#include "app/support/site_alert_fixture.h"
#include "app/support/window_on_report.h"
#include "core/models/polymarket_us_links.h"

namespace ondrika {
namespace {

using testing::FixtureState;
using testing::inWindow;
using testing::LoadedScreen;

class SiteAlertInWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        QQmlEngine engine;
        addShellModule(engine);
    }

    SiteAlertInWindow() { QAccessible::setActive(true); }
    ~SiteAlertInWindow() override { QAccessible::setActive(false); }

    // The main window's frame on a finished analysis of a Polymarket market whose website does not
    // answer (the fake site's home page is a 404).
    std::unique_ptr<LoadedScreen> loadReport() { return testing::windowOnReport(fixture, testing::billReport("window-alert-report")); }

    // Presses "Open on Polymarket" from the keyboard and waits for the site's probe to fail and the
    // alert to stand; returns the button.
    static QQuickItem& openAlert(const LoadedScreen& screen) {
        QQuickItem& venue = screen.find(QStringLiteral("action-venue"));
        venue.forceActiveFocus(Qt::TabFocusReason);
        if (!venue.hasActiveFocus()) throw std::runtime_error("Open on Polymarket takes no focus");
        screen.key(Qt::Key_Return);
        testing::waitUntil(
            [&] {
                screen.settle();
                const QQuickItem* search = inWindow(screen, "siteAlertSearch");
                return search && search->isVisible();
            },
            "the alert");
        screen.settle();
        return venue;
    }

    static bool inAlert(const LoadedScreen& screen, const QQuickItem* item) {
        const QQuickItem* title = inWindow(screen, "siteAlertTitle");
        for (const QQuickItem* up = title; up; up = up->parentItem())
            if (up->inherits("QQuickPopupItem")) return item && up->isAncestorOf(item);
        return false;
    }

    testing::KeptPages opener;
    FixtureState fixture{QStringLiteral("busy"), &opener};
};

TEST_F(SiteAlertInWindow, holdsTheKeyboardAndHidesThePageFromScreenReaders) {
    const auto screen = loadReport();
    QQuickItem& venue = openAlert(*screen);
    EXPECT_TRUE(fixture.shell().property("sheetShown").toBool()) << "the shell knows the alert is up";

    // A screen reader reaches the alert's words and buttons, and nothing of the page or the bar.
    for (const char* name : {"siteAlertTitle", "siteAlertMessage", "siteAlertSearch", "siteAlertCancel"}) {
        SCOPED_TRACE(name);
        EXPECT_NE(testing::screenReaderNode(*inWindow(*screen, name)), nullptr);
    }
    for (QQuickItem* behind : {&venue, &screen->find(QStringLiteral("tab:Explore")), &screen->find(QStringLiteral("newAnalysis"))}) {
        SCOPED_TRACE(behind->objectName().toStdString());
        EXPECT_EQ(testing::screenReaderNode(*behind), nullptr);
    }

    // The keyboard is in the alert from the start, and Tab and Shift+Tab go round it.
    EXPECT_TRUE(inAlert(*screen, screen->window().activeFocusItem()));
    for (int press = 0; press < 8; ++press) {
        screen->key(press < 4 ? Qt::Key_Tab : Qt::Key_Backtab);
        QQuickItem* focused = screen->window().activeFocusItem();
        EXPECT_TRUE(inAlert(*screen, focused)) << "press " << press << " focused "
                                               << (focused ? focused->objectName().toStdString() : "nothing");
    }

    // The pointer reaches nothing behind it: no hover, and a tab of the bar does not switch.
    QQuickItem& explore = screen->find(QStringLiteral("tab:Explore"));
    screen->hover(explore);
    screen->settle();
    EXPECT_FALSE(explore.property("highlighted").toBool());
    screen->click(explore);
    screen->settle();
    EXPECT_EQ(fixture.state().route(), Route::live());
    ASSERT_NE(inWindow(*screen, "siteAlertSearch"), nullptr) << "a click outside does not close it";

    screen->key(Qt::Key_Escape);
    screen->settle();
    EXPECT_EQ(inWindow(*screen, "siteAlertSearch"), nullptr);
    EXPECT_FALSE(fixture.shell().property("sheetShown").toBool());
    EXPECT_NE(testing::screenReaderNode(venue), nullptr) << "the page is read again";
    screen->hide();
}

// Return presses "Search on Polymarket US", Escape and Cancel only close; each way the keyboard goes
// back to "Open on Polymarket".
TEST_F(SiteAlertInWindow, givesTheKeyboardBackToItsOpenerHoweverItCloses) {
    enum class Closing { returnKey, escape, cancelClick };
    for (const Closing closing : {Closing::returnKey, Closing::escape, Closing::cancelClick}) {
        SCOPED_TRACE(static_cast<int>(closing));
        opener.pages.clear();
        const auto screen = loadReport();
        QQuickItem& venue = openAlert(*screen);
        ASSERT_FALSE(venue.hasActiveFocus());
        switch (closing) {
        case Closing::returnKey: screen->key(Qt::Key_Return); break;
        case Closing::escape: screen->key(Qt::Key_Escape); break;
        case Closing::cancelClick: screen->click(*inWindow(*screen, "siteAlertCancel")); break;
        }
        screen->settle();
        EXPECT_EQ(inWindow(*screen, "siteAlertSearch"), nullptr);
        if (closing == Closing::returnKey) {
            ASSERT_EQ(opener.pages.size(), 1);
            EXPECT_EQ(opener.pages.front().toStdString(),
                      PolymarketUS::searchURL("Will the bill pass?", fixture.state().endpoints()));
        } else {
            EXPECT_TRUE(opener.pages.isEmpty());
        }
        EXPECT_NO_THROW(testing::waitUntil([&] { return venue.hasActiveFocus(); }, "the focus back on its opener"));
        screen->hide();
    }
}

}  // namespace
}  // namespace ondrika
