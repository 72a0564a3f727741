// The research sheet in the main window: it is modal like the window's other sheets. The page and
// the top bar behind it are out of a screen reader's reach, the keyboard stays inside it, and once
// it closes the keyboard goes back to the report's "Research" button, however it closed.
#include <gtest/gtest.h>

#include <QtGui/QAccessible>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <memory>
#include <optional>
#include <stdexcept>

#include "app/shell/shell.h"
#include "app/shell/shell_module.h"
#include "app/support/accessibility_check.h"
#include "app/support/fixture_state.h"
#include "app/support/loaded_screen.h"
#include "app/support/screens.h"
#include "app/support/window_on_report.h"

namespace ondrika {
namespace {

using testing::FixtureState;
using testing::inWindow;
using testing::LoadedScreen;

class ResearchSheetInWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        QQmlEngine engine;
        addShellModule(engine);
    }

    ResearchSheetInWindow() { QAccessible::setActive(true); }
    ~ResearchSheetInWindow() override {
        QAccessible::setActive(false);
        FixtureState::settleWork();
    }

    // The main window's frame on a finished analysis of the world's Harbor Bridge market, whose
    // rules name a page the fake world serves on loopback (the sheet opens on it).
    std::unique_ptr<LoadedScreen> loadReport() {
        std::optional<Market> market =
            fixture.state().polymarket().market("will-the-harbor-bridge-reopen-to-traffic-by-march-31");
        if (!market) throw std::runtime_error("the world has no Harbor Bridge market");
        market->details = "Resolves Yes if the bridge reopens, per " + fixture.world().articles().baseURL() +
                          "/research/story.";
        AnalysisReport report = fixture.state().reports().front();
        report.id = "research-window-report";
        report.market = *market;
        return testing::windowOnReport(fixture, report);
    }

    static bool sheetUp(const LoadedScreen& screen) {
        const QQuickItem* done = inWindow(screen, "researchDone");
        return done && done->isVisible();
    }

    // Presses the report's "Research" from the keyboard and waits for the sheet to stand; returns
    // the button.
    static QQuickItem& openSheet(const LoadedScreen& screen) {
        QQuickItem& research = screen.find(QStringLiteral("action-research"));
        research.forceActiveFocus(Qt::TabFocusReason);
        if (!research.hasActiveFocus()) throw std::runtime_error("Research takes no focus");
        screen.key(Qt::Key_Return);
        testing::waitUntil(
            [&] {
                screen.settle();
                return sheetUp(screen);
            },
            "the research sheet");
        screen.settle();
        return research;
    }

    // What the screen warned of, less the browser engine's own words as it loads (its types it
    // registers for QML, and its drawing without a GPU here).
    static QStringList ourWarnings(LoadedScreen& screen) {
        QStringList ours;
        for (const QString& warning : screen.takeWarnings()) {
            if (warning.startsWith(QLatin1String("QWebEngine")) || warning.trimmed() == QLatin1String("No suitable graphics backend found"))
                continue;
            ours << warning;
        }
        return ours;
    }

    static bool inSheet(const LoadedScreen& screen, const QQuickItem* item) {
        const QQuickItem* done = inWindow(screen, "researchDone");
        for (const QQuickItem* up = done; up; up = up->parentItem())
            if (up->inherits("QQuickPopupItem")) return item && up->isAncestorOf(item);
        return false;
    }

    FixtureState fixture{QStringLiteral("busy")};
};

TEST_F(ResearchSheetInWindow, holdsTheKeyboardAndHidesThePageFromScreenReaders) {
    const auto screen = loadReport();
    QQuickItem& research = openSheet(*screen);
    EXPECT_TRUE(fixture.shell().property("sheetShown").toBool()) << "the shell knows the sheet is up";

    for (const char* name : {"researchAddress", "researchAnalyse", "researchDone"}) {
        SCOPED_TRACE(name);
        EXPECT_NE(testing::screenReaderNode(*inWindow(*screen, name)), nullptr);
    }
    // The sheet itself is read as a dialog with the title it shows.
    const QQuickItem* sheet = inWindow(*screen, "researchDone");
    while (sheet && !sheet->inherits("QQuickPopupItem")) sheet = sheet->parentItem();
    ASSERT_NE(sheet, nullptr);
    QAccessibleInterface* const dialog = testing::screenReaderNode(*sheet);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->role(), QAccessible::Dialog);
    EXPECT_EQ(dialog->text(QAccessible::Name), QStringLiteral("Research"));
    for (QQuickItem* behind : {&research, &screen->find(QStringLiteral("tab:Explore")), &screen->find(QStringLiteral("newAnalysis"))}) {
        SCOPED_TRACE(behind->objectName().toStdString());
        EXPECT_EQ(testing::screenReaderNode(*behind), nullptr);
    }

    // Tab and Shift+Tab go round the sheet's own controls, starting from its address field.
    inWindow(*screen, "researchAddress")->forceActiveFocus(Qt::TabFocusReason);
    for (int press = 0; press < 16; ++press) {
        screen->key(press < 8 ? Qt::Key_Tab : Qt::Key_Backtab);
        QQuickItem* focused = screen->window().activeFocusItem();
        EXPECT_TRUE(inSheet(*screen, focused)) << "press " << press << " focused "
                                               << (focused ? focused->objectName().toStdString() : "nothing");
    }

    screen->click(*inWindow(*screen, "researchDone"));
    screen->settle();
    EXPECT_FALSE(sheetUp(*screen));
    EXPECT_FALSE(fixture.shell().property("sheetShown").toBool());
    EXPECT_NE(testing::screenReaderNode(research), nullptr) << "the page is read again";
    screen->hide();
    const QStringList warnings = ourWarnings(*screen);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
}

// Escape and "Done" both close it, and each way the keyboard goes back to "Research".
TEST_F(ResearchSheetInWindow, givesTheKeyboardBackToItsOpenerHoweverItCloses) {
    for (const bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Escape" : "Done");
        const auto screen = loadReport();
        QQuickItem& research = openSheet(*screen);
        ASSERT_FALSE(research.hasActiveFocus());
        if (escape) {
            inWindow(*screen, "researchAddress")->forceActiveFocus(Qt::TabFocusReason);
            screen->key(Qt::Key_Escape);
        } else {
            screen->click(*inWindow(*screen, "researchDone"));
        }
        screen->settle();
        EXPECT_FALSE(sheetUp(*screen));
        EXPECT_NO_THROW(testing::waitUntil([&] { return research.hasActiveFocus(); }, "the focus back on its opener"));
        screen->hide();
        const QStringList warnings = ourWarnings(*screen);
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
    }
}

}  // namespace
}  // namespace ondrika
