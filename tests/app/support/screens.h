#pragma once

#include <QtCore/QList>
#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtCore/QVariantMap>

#include <functional>

class QQuickItem;
class QQmlEngine;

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
    // The objectName of an item below the root whose property "settled" turns true once what the
    // screen loads by itself has arrived; the picture waits for it (empty: taken at once).
    QString settleOn = {};
};

// Runs the event loop until `done` holds; throws std::runtime_error naming `what` after 20 s.
void waitUntil(const std::function<bool()>& done, const char* what);

// Every registered screen; a new screen adds its line to the list in screens.cpp.
const QList<RegisteredScreen>& registeredScreens();

// Renders a screen with a `settleOn` item to `pngPath` once that item has settled (events are
// delivered meanwhile, animations stay stepped), or after 20 s. Throws ShotError as shot does.
void settledShot(QQmlEngine& engine, const RegisteredScreen& screen, const QVariantMap& properties,
                 const QString& pngPath);

}  // namespace ondrika::testing
