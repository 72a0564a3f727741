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
    // What went wrong: the render itself, a window that gave no image at all, or the file.
    enum class Kind { render, noImage, write };

    ShotError(const QString& sentence, QStringList warnings = {}, Kind kind = Kind::render);
    const QStringList& warnings() const { return warnings_; }
    Kind kind() const { return kind_; }

private:
    QStringList warnings_;
    Kind kind_;
};

// Writes `image` as PNG to `pngPath` (no folder is made). Throws ShotError (write) with the
// reason the file could not be written.
void savePng(const QImage& image, const QString& pngPath);

// Renders `item` to an image off screen: the item is lent to a window that is never shown, sized
// `size` in points, its animations are stepped 2.5 s on, which brings every entrance and change of
// the design kit to rest, and the window is grabbed. The image has `devicePixelRatio` pixels per
// point, drawn at that ratio by a screen of the platform that has it (none is a ShotError). The
// item goes back to its parent item afterwards. Throws ShotError.
QImage shot(QQuickItem& item, QSize size, qreal devicePixelRatio = 1);
void shot(QQuickItem& item, QSize size, const QString& pngPath, qreal devicePixelRatio = 1);

// Steps the animations of a window that is already built to their end and grabs it; the window
// need not be shown. The image has `devicePixelRatio` pixels per point whatever scale the window's
// screen applies: tall pages stay within the texture sizes that viewers and GPUs handle.
QImage shot(QQuickWindow& window, qreal devicePixelRatio = 1);

// The same for a component loaded from `source` with `properties` set as it is created; the
// loaded item is destroyed after the render.
QImage shot(QQmlEngine& engine, const QUrl& source, QSize size, const QVariantMap& properties = {},
            qreal devicePixelRatio = 1);
void shot(QQmlEngine& engine, const QUrl& source, QSize size, const QString& pngPath,
          const QVariantMap& properties = {}, qreal devicePixelRatio = 1);

}  // namespace ondrika
