#pragma once
// What the tooltip tests share: waiting for a tip to show, and the room its text is drawn in.
#include <algorithm>
#include <chrono>

#include <QtCore/QRectF>
#include <QtCore/QString>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include "app/support/event_loop_wait.h"
#include "app/support/loaded_screen.h"

namespace ondrika::testing {

// The shown text of a tooltip in `screen`'s window that says `text`, once it shows (its delay runs in
// real time: a busy machine fires its timer late); null when none shows within `limit`.
inline QQuickItem* shownTip(const LoadedScreen& screen, const QString& text,
                            std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    QQuickItem* found = nullptr;
    runUntil(
        [&] {
            for (QQuickItem* item : itemsBelow(*screen.window().contentItem())) {
                if (item->inherits("QQuickText") && item->isVisible() && item->property("text").toString() == text) {
                    found = item;
                    return true;
                }
            }
            return false;
        },
        limit);
    return found;
}

// Where a text is drawn, in scene coordinates: its own extent, whatever room its box was given.
inline QRectF drawnExtent(const QQuickItem& text) {
    return text.mapRectToScene(QRectF(0, 0, std::max(text.width(), text.property("contentWidth").toDouble()), text.height()));
}

}  // namespace ondrika::testing
