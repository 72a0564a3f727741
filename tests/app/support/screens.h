#pragma once

#include <QtCore/QList>
#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtCore/QVariantMap>

#include <functional>

class QQuickItem;

namespace ondrika {
class AppState;
}

namespace ondrika::testing {

class FixtureState;

// A screen that `make screens` renders to build/screens/<name>.png and the screen tests load.
// One that names a fixture data folder is given a state over a copy of it (see FixtureState), as
// its property "shell", after `prepare` has set what the picture shows on that state.
struct RegisteredScreen {
    QString name;  // "gallery/controls", "busy/ai-popover"
    QUrl source;
    QSize size;
    QVariantMap properties;
    qreal devicePixelRatio = 1;  // pixels per point of the image `make screens` writes
    QString fixture = {};        // "fresh", "busy", "connected" in tests/fixtures/app; empty: no state
    std::function<void(AppState&)> prepare = {};
    // Runs on the fixture before `prepare`: what its fake world answers (winnings, a chain).
    std::function<void(FixtureState&)> setUp = {};
    // Runs once the screen is built, before the render: brings it to what the picture shows
    // (presses, and the work they start off the GUI thread, waited for). Throws when it cannot.
    std::function<void(QQuickItem&)> drive = {};
};

// Runs the event loop until `done` holds; throws std::runtime_error naming `what` after 20 s.
void waitUntil(const std::function<bool()>& done, const char* what);

// Every registered screen; a new screen adds its line to the list in screens.cpp.
const QList<RegisteredScreen>& registeredScreens();

}  // namespace ondrika::testing
