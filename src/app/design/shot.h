#pragma once

#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>

#include "core/util/error.h"

class QImage;
class QQmlEngine;
class QQuickItem;
class QQuickWindow;
class QUrl;

namespace ondrika {

// A render that went wrong: the component did not load, the item printed a QML warning while it
// was built or rendered, or the image could not be made or written. `warnings` holds every
// warning caught.
class ShotError : public Error {
public:
    ShotError(const QString& sentence, QStringList warnings = {});
    const QStringList& warnings() const { return warnings_; }

private:
    QStringList warnings_;
};

// Renders `item` to an image off screen: the item is lent to a window that is never shown, sized
// `size` in points at a device pixel ratio of 1, its animations are stepped 2.5 s on, which brings
// every entrance and change of the design kit to rest, and the window is grabbed. The
// item goes back to its parent item afterwards. Throws ShotError.
QImage shot(QQuickItem& item, QSize size);
void shot(QQuickItem& item, QSize size, const QString& pngPath);

// Steps the animations of a window that is already built to their end and grabs it; the window
// need not be shown.
QImage shot(QQuickWindow& window);

// The same for a component loaded from `source` with `properties` set as it is created; the
// loaded item is destroyed after the render.
QImage shot(QQmlEngine& engine, const QUrl& source, QSize size, const QVariantMap& properties = {});
void shot(QQmlEngine& engine, const QUrl& source, QSize size, const QString& pngPath,
          const QVariantMap& properties = {});

}  // namespace ondrika
