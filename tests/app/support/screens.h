#pragma once

#include <QtCore/QList>
#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtCore/QVariantMap>

namespace ondrika::testing {

// A screen that `make screens` renders to build/screens/<name>.png and the gallery test loads.
struct RegisteredScreen {
    QString name;  // "gallery/controls"
    QUrl source;
    QSize size;
    QVariantMap properties;
    qreal devicePixelRatio = 1;  // pixels per point of the image `make screens` writes
};

// Every registered screen; a new screen adds its line to the list in screens.cpp.
const QList<RegisteredScreen>& registeredScreens();

}  // namespace ondrika::testing
