// Every registered screen (the gallery pages and, as they come, the application's screens) loads
// without a QML warning and draws something.
#include <gtest/gtest.h>

#include <QtGui/QImage>

#include <cctype>
#include <ostream>

#include "app/support/loaded_screen.h"
#include "app/support/screens.h"

namespace ondrika::testing {
void PrintTo(const RegisteredScreen& screen, std::ostream* out) {
    *out << screen.name.toStdString();
}
}  // namespace ondrika::testing

namespace ondrika {
namespace {

class Gallery : public ::testing::TestWithParam<testing::RegisteredScreen> {};

TEST_P(Gallery, loadsWithoutAWarningAndIsNotBlank) {
    const auto& screen = GetParam();
    testing::LoadedScreen loaded(screen.source, screen.size, screen.properties);
    const QImage image = loaded.render();
    EXPECT_EQ(image.size(), screen.size);
    EXPECT_FALSE(testing::isBlank(image));
}

std::string testName(const ::testing::TestParamInfo<testing::RegisteredScreen>& info) {
    std::string name = info.param.name.toStdString();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

// The screens over a state are the shell area's (Screens).
QList<testing::RegisteredScreen> stateless() {
    QList<testing::RegisteredScreen> screens;
    for (const auto& screen : testing::registeredScreens())
        if (screen.fixture.isEmpty()) screens.append(screen);
    return screens;
}

INSTANTIATE_TEST_SUITE_P(Registered, Gallery, ::testing::ValuesIn(stateless()), testName);

}  // namespace
}  // namespace ondrika
