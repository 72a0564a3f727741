#pragma once

#include <memory>
#include <string>

#include "app/support/fixture_state.h"
#include "app/support/loaded_screen.h"
#include "app/support/screens.h"

class QQmlEngine;

namespace ondrika::testing {

// A registered screen loaded as `make screens` loads it: over a fresh copy of its fixture (if it
// names one), set up and prepared, built, driven and settled, and for a screen that loads by
// itself, once that has arrived. The fixture outlives the screen.
struct LoadedRegisteredScreen {
    std::unique_ptr<FixtureState> fixture;
    std::unique_ptr<LoadedScreen> screen;
};
LoadedRegisteredScreen loadRegisteredScreen(const RegisteredScreen& screen);
// The same in `engine` (see screensEngine), which outlives the screen.
LoadedRegisteredScreen loadRegisteredScreen(const RegisteredScreen& screen, QQmlEngine& engine);
// An engine with the shell's modules and the shared pieces, for a suite that loads screen after
// screen: each loads only the types the screens before it did not.
std::unique_ptr<QQmlEngine> screensEngine();
// The screen's name as a test's name: letters and digits, "_" for anything else.
std::string testNameOf(const RegisteredScreen& screen);

}  // namespace ondrika::testing
