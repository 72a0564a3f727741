#pragma once

#include <QtCore/QObject>
#include <QtCore/QPoint>
#include <QtCore/QRectF>
#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtQuick/QQuickItem>

#include "app/support/loaded_screen.h"

namespace ondrika::testing {

// Whether `after` is darker than `before` at `at` (pixels of the image): something dims the
// window there, as a modal popup's backdrop does over the page behind it.
inline bool dimmedAt(const QImage& before, const QImage& after, QPoint at) {
    const qreal ratio = before.devicePixelRatio();
    const QPoint pixel(qRound(at.x() * ratio), qRound(at.y() * ratio));
    return QColor(after.pixel(pixel)).lightnessF() < QColor(before.pixel(pixel)).lightnessF() - 0.02;
}

// The popup with this objectName declared in an item at or below `root` (a popup is no item: it
// hangs off the item that declares it), or null.
inline QObject* popupNamed(const QQuickItem& root, const QString& objectName) {
    QList<QQuickItem*> items = itemsBelow(root);
    items.prepend(const_cast<QQuickItem*>(&root));
    for (QQuickItem* item : items) {
        if (QObject* popup = item->findChild<QObject*>(objectName, Qt::FindDirectChildrenOnly); popup && popup->inherits("QQuickPopup"))
            return popup;
    }
    return nullptr;
}

// The scene rectangle of a popup's frame (its background, drawn over the whole popup), or an
// empty one when the popup has none.
inline QRectF popupFrame(const QObject& popup) {
    const auto* background = popup.property("background").value<QQuickItem*>();
    if (!background) return {};
    return background->mapRectToScene(QRectF(0, 0, background->width(), background->height()));
}

// Whether `item` lies whole inside `frame` (scene coordinates).
inline bool inside(const QQuickItem& item, const QRectF& frame) {
    return frame.contains(item.mapRectToScene(QRectF(0, 0, item.width(), item.height())));
}

}  // namespace ondrika::testing
