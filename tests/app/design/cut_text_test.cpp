// Every registered screen, read where its lines are cut short: each cut line still gives its whole
// text to a screen reader and, on hover, to the eye.
#include <gtest/gtest.h>

#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>

#include <memory>
#include <ostream>

#include "app/shell/shell_module.h"
#include "app/support/cut_text_check.h"
#include "app/support/loaded_registered_screen.h"

namespace ondrika::testing {
void PrintTo(const RegisteredScreen& screen, std::ostream* out);  // with the gallery's test
}  // namespace ondrika::testing

namespace ondrika {
namespace {

class CutTextScreens : public ::testing::TestWithParam<testing::RegisteredScreen> {
protected:
    // One engine for the whole suite: each screen loads only the types the screens before it did not.
    static void SetUpTestSuite() { engine = testing::screensEngine(); }
    static void TearDownTestSuite() { engine.reset(); }
    static inline std::unique_ptr<QQmlEngine> engine;
};

TEST_P(CutTextScreens, cutLinesStillGiveTheirWholeText) {
    const testing::LoadedRegisteredScreen loaded = testing::loadRegisteredScreen(GetParam(), *engine);
    loaded.screen->show();  // the pointer reaches a shown window only
    loaded.screen->settle();
    const QStringList faults = testing::cutTextFaults(*loaded.screen);
    loaded.screen->hide();
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " faults:\n" << faults.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Registered, CutTextScreens, ::testing::ValuesIn(testing::registeredScreens()),
                         [](const auto& info) { return testing::testNameOf(info.param); });

}  // namespace
}  // namespace ondrika
