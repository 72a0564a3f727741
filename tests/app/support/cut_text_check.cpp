#include "app/support/cut_text_check.h"

#include <QtGui/QAccessible>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include "app/support/loaded_screen.h"

namespace ondrika::testing {
namespace {

// Drawn where the pointer can reach it: shown, not faded out, and centred inside the window.
bool reachable(const QQuickItem& item) {
    if (!item.isVisible() || item.width() <= 0 || item.height() <= 0) return false;
    for (const QQuickItem* up = &item; up; up = up->parentItem())
        if (up->opacity() <= 0) return false;
    const QPointF centre = windowCentre(item);
    return QRectF(QPointF(0, 0), item.window()->size()).contains(centre);
}

// Whether the accessible name of the line, or of an item holding it, has the whole text.
bool namedWhole(const QQuickItem& line, const QString& whole) {
    for (const QQuickItem* up = &line; up; up = up->parentItem()) {
        QAccessibleInterface* const node = QAccessible::queryAccessibleInterface(const_cast<QQuickItem*>(up));
        if (node && node->text(QAccessible::Name).simplified().contains(whole)) return true;
    }
    return false;
}

// Whether a tooltip with the whole text has been made for an item of the window (it shows once its
// delay has passed). A tooltip is no item: it hangs off the item that makes it.
bool tipOffered(const QQuickWindow& window, const QString& whole) {
    for (const QQuickItem* item : itemsBelow(*window.contentItem())) {
        for (const QObject* object : item->children()) {
            if (object->inherits("QQuickToolTip") && object->property("text").toString().simplified() == whole)
                return true;
        }
    }
    return false;
}

}  // namespace

QStringList cutTextFaults(const LoadedScreen& screen) {
    QStringList faults;
    for (QQuickItem* item : itemsBelow(*screen.window().contentItem())) {
        if (!item->inherits("QQuickText") || !item->property("truncated").toBool() || !reachable(*item)) continue;
        const QString whole = item->property("text").toString().simplified();
        if (whole.isEmpty()) continue;
        const QString who = QStringLiteral("\u2039%1\u203a").arg(whole.left(80));
        if (!namedWhole(*item, whole)) faults << who + QStringLiteral(": cut, and no accessible name holds the whole text");
        screen.hover(*item);
        // The tip shows once its delay has passed in real time: on a busy machine its timer may
        // fire seconds late. A tip that shows ends the wait at once.
        if (!QTest::qWaitFor([&] { return tipOffered(screen.window(), whole); }, 20000))
            faults << who + QStringLiteral(": cut, and no tooltip shows the whole text on hover");
    }
    screen.hover(QPointF(0, 0));
    faults.removeDuplicates();
    return faults;
}

}  // namespace ondrika::testing
