#pragma once

#include <QtCore/QList>
#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtCore/QVariantMap>

#include <functional>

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
};

// Every registered screen; a new screen adds its line to the list in screens.cpp.
const QList<RegisteredScreen>& registeredScreens();

}  // namespace ondrika::testing
