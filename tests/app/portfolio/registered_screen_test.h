#pragma once

// A registered screen loaded over a fresh copy of its fixture, set up and driven as `make screens`
// does, for the tests of the portfolio's and the collect panel's screens.
#include <gtest/gtest.h>

#include <QtQml/QQmlEngine>

#include <memory>
#include <stdexcept>

#include "app/shell/shell_module.h"
#include "app/support/fixture_state.h"
#include "app/support/loaded_screen.h"
#include "app/support/screens.h"

namespace ondrika::testing {

class RegisteredScreenTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        QQmlEngine engine;
        addShellModule(engine);
    }

    // With `drive` false the screen is left as it was built.
    std::unique_ptr<LoadedScreen> open(const QString& name, bool drive = true) {
        const RegisteredScreen* found = nullptr;
        for (const auto& screen : registeredScreens()) {
            if (screen.name == name) found = &screen;
        }
        if (!found) throw std::runtime_error("no screen " + name.toStdString());
        const RegisteredScreen& screen = *found;
        fixture = std::make_unique<FixtureState>(screen.fixture);
        if (screen.setUp) screen.setUp(*fixture);
        if (screen.prepare) screen.prepare(fixture->state());
        QVariantMap properties = screen.properties;
        properties.insert(QStringLiteral("shell"), QVariant::fromValue(&fixture->shell()));
        auto loaded = std::make_unique<LoadedScreen>(screen.source, screen.size, properties);
        if (drive && screen.drive) screen.drive(loaded->root());
        loaded->settle();
        return loaded;
    }
    AppState& state() const { return fixture->state(); }

    std::unique_ptr<FixtureState> fixture;
};

}  // namespace ondrika::testing
