// Every registered screen over a fixture data folder loads without a QML warning and draws
// something.
#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtQml/QQmlEngine>

#include <cctype>
#include <ostream>

#include "app/shell/shell_module.h"
#include "app/support/fixture_state.h"
#include "app/support/loaded_screen.h"
#include "app/support/screens.h"

namespace ondrika::testing {
void PrintTo(const RegisteredScreen& screen, std::ostream* out) {
    *out << screen.name.toStdString();
}
}  // namespace ondrika::testing

namespace ondrika {
namespace {

class Screens : public ::testing::TestWithParam<testing::RegisteredScreen> {
protected:
    static void SetUpTestSuite() {
        QQmlEngine engine;
        addShellModule(engine);
    }
};

TEST_P(Screens, loadWithoutAWarningAndAreNotBlank) {
    const auto& screen = GetParam();
    testing::FixtureState fixture(screen.fixture);
    if (screen.setUp) screen.setUp(fixture);
    if (screen.prepare) screen.prepare(fixture.state());
    QVariantMap properties = screen.properties;
    properties.insert(QStringLiteral("shell"), QVariant::fromValue(&fixture.shell()));
    testing::LoadedScreen loaded(screen.source, screen.size, properties);
    if (screen.drive) screen.drive(loaded.root());
    const QImage image = loaded.render();
    EXPECT_EQ(image.size(), screen.size);
    EXPECT_FALSE(testing::isBlank(image));
}

QList<testing::RegisteredScreen> overAState() {
    QList<testing::RegisteredScreen> screens;
    for (const auto& screen : testing::registeredScreens())
        if (!screen.fixture.isEmpty()) screens.append(screen);
    return screens;
}

std::string testName(const ::testing::TestParamInfo<testing::RegisteredScreen>& info) {
    std::string name = info.param.name.toStdString();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Registered, Screens, ::testing::ValuesIn(overAState()), testName);

}  // namespace
}  // namespace ondrika
