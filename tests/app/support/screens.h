#pragma once

#include <QtCore/QList>
#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtCore/QVariantMap>

#include <functional>

class QQmlEngine;

namespace ondrika {
class AppState;
}

namespace ondrika::testing {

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
    // The objectName of an item below the root whose property "settled" turns true once what the
    // screen loads by itself has arrived; the picture waits for it (empty: taken at once).
    QString settleOn = {};
};

// Every registered screen; a new screen adds its line to the list in screens.cpp.
const QList<RegisteredScreen>& registeredScreens();

// Renders a screen with a `settleOn` item to `pngPath` once that item has settled (events are
// delivered meanwhile, animations stay stepped), or after 20 s. Throws ShotError as shot does.
void settledShot(QQmlEngine& engine, const RegisteredScreen& screen, const QVariantMap& properties,
                 const QString& pngPath);

}  // namespace ondrika::testing
