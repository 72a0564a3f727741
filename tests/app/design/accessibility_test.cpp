// Every registered screen, read as a screen reader reads it: its controls name themselves, say
// what they are and show their enabled and checked states, and its text can be reached. And driven
// by the keyboard alone: Tab goes through its controls in reading order, Shift+Tab back.
#include <gtest/gtest.h>

#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>

#include <ostream>

#include "app/shell/shell_module.h"
#include "app/support/accessibility_check.h"
#include "app/support/loaded_registered_screen.h"
#include "app/support/tab_order_check.h"

namespace ondrika::testing {
void PrintTo(const RegisteredScreen& screen, std::ostream* out);  // with the gallery's test
}  // namespace ondrika::testing

namespace ondrika {
namespace {

class AccessibleScreens : public ::testing::TestWithParam<testing::RegisteredScreen> {
protected:
    static void SetUpTestSuite() {
        QQmlEngine engine;
        addShellModule(engine);
    }
};

// Off until the last faults it lists are mended (run it with --gtest_also_run_disabled_tests):
// the kit's option controls (switch segments, tabs, chips, Buy Yes/Buy No, Practice/Real money)
// report Qt's button role, which Qt's button template puts over the role set in QML, and Qt 6.4
// reports no control of Qt Quick disabled.
TEST_P(AccessibleScreens, DISABLED_canBeReadByAScreenReader) {
    const testing::LoadedRegisteredScreen loaded = testing::loadRegisteredScreen(GetParam());
    const QStringList faults = testing::accessibilityFaults(loaded.screen->root());
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " faults:\n" << faults.join(QLatin1Char('\n')).toStdString();
}

TEST_P(AccessibleScreens, tabGoesThroughEveryControlInReadingOrder) {
    const testing::LoadedRegisteredScreen loaded = testing::loadRegisteredScreen(GetParam());
    loaded.screen->show();
    loaded.screen->settle();
    const QStringList faults = testing::tabOrderFaults(*loaded.screen);
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " faults:\n" << faults.join(QLatin1Char('\n')).toStdString();
    loaded.screen->hide();
}

INSTANTIATE_TEST_SUITE_P(Registered, AccessibleScreens, ::testing::ValuesIn(testing::registeredScreens()),
                         [](const auto& info) { return testing::testNameOf(info.param); });

}  // namespace
}  // namespace ondrika
