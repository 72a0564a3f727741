#include "app/support/tab_order_check.h"

#include <QtGui/QAccessible>
#include <QtCore/QPointer>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <algorithm>

#include "app/support/loaded_screen.h"

namespace ondrika::testing {
namespace {

QString describeFocusable(const QQuickItem* item) {
    if (!item) return QStringLiteral("nothing");
    QString what = QString::fromLatin1(item->metaObject()->className()).section(QLatin1Char('_'), 0, 0);
    if (!item->objectName().isEmpty()) what += QStringLiteral(" \"%1\"").arg(item->objectName());
    QString words = item->property("text").toString();
    if (words.isEmpty()) {
        if (QAccessibleInterface* node = QAccessible::queryAccessibleInterface(const_cast<QQuickItem*>(item)))
            words = node->text(QAccessible::Name);
    }
    if (!words.isEmpty()) what += QStringLiteral(" \u2039%1\u203a").arg(words.left(40));
    const QPointF at = item->mapToScene(QPointF(0, 0));
    return what + QStringLiteral(" at (%1, %2)").arg(qRound(at.x())).arg(qRound(at.y()));
}

// Tab stops at the items that ask for it, and at every field that takes typing, shown and enabled
// (a shown item of no size still takes the focus).
bool takesTab(const QQuickItem& item) {
    const bool typing = (item.inherits("QQuickTextInput") || item.inherits("QQuickTextEdit")) && !item.property("readOnly").toBool();
    return (item.activeFocusOnTab() || typing) && item.isVisible() && item.isEnabled();
}

// Where the keyboard goes round: the topmost shown popup with a control in it, or else the window.
const QQuickItem& focusRound(const QQuickWindow& window) {
    const QQuickItem* round = window.contentItem();
    for (QQuickItem* child : window.contentItem()->childItems()) {
        if (!child->inherits("QQuickOverlay")) continue;
        for (QQuickItem* popup : child->childItems()) {
            if (!popup->isVisible()) continue;
            const auto below = itemsBelow(*popup);
            if (std::any_of(below.begin(), below.end(), [](const QQuickItem* item) { return takesTab(*item); }))
                round = popup;
        }
    }
    return *round;
}

struct Placed {
    QQuickItem* item;
    QRectF box;  // in the window
    bool inView;  // inside the window and every ancestor that clips or scrolls it
};

// Whether the whole of `box` shows: a control scrolled out of its list's view, or lying under a
// field pinned over the list's end, has no place on screen to be read in order against.
bool inView(const QQuickItem& item, const QRectF& box) {
    const QQuickWindow* const window = item.window();
    if (window && !QRectF(0, 0, window->width(), window->height()).contains(box)) return false;
    for (const QQuickItem* up = item.parentItem(); up; up = up->parentItem()) {
        if (!up->clip() && !up->inherits("QQuickFlickable")) continue;
        if (!up->mapRectToScene(QRectF(0, 0, up->width(), up->height())).contains(box)) return false;
    }
    return true;
}

bool sameRow(const QRectF& a, const QRectF& b) {
    const auto within = [](qreal y, const QRectF& box) { return y >= box.top() && y <= box.bottom(); };
    return within(a.center().y(), b) || within(b.center().y(), a);
}

// Whether `a` is read before `b`: in one row, the one on the left; in one column (the two overlap
// side to side), the one above. Two that share neither, as in two columns side by side, may come
// in either order.
bool readsBefore(const QRectF& a, const QRectF& b) {
    constexpr qreal slack = 2;
    if (sameRow(a, b)) return a.left() + slack < b.left();
    const qreal overlap = std::min(a.right(), b.right()) - std::max(a.left(), b.left());
    return overlap > slack && a.top() < b.top();
}

QList<Placed> controlsBelow(const QQuickItem& round) {
    QList<Placed> placed;
    for (QQuickItem* item : itemsBelow(round)) {
        if (!takesTab(*item)) continue;
        const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        placed.append({item, box, inView(*item, box)});
    }
    return placed;
}

// The control that holds the focus: the focused item or the nearest control that holds it; null
// when the focus is outside the controls.
const Placed* focusedControl(const QQuickWindow& window, const QList<Placed>& controls) {
    for (QQuickItem* item = window.activeFocusItem(); item; item = item->parentItem()) {
        for (const Placed& each : controls)
            if (each.item == item) return &each;
    }
    return nullptr;
}

struct Visit {
    const Placed* control;  // null: the focus is outside the controls
    QPointer<QQuickItem> focused;
    bool shown;  // the whole of the focused control in view once the key has been handled
};

// Where the focus goes from `first`, one press of `key` at a time, once per control.
QList<Visit> walk(const LoadedScreen& screen, const QList<Placed>& controls, const Placed& first, int key) {
    first.item->forceActiveFocus(Qt::TabFocusReason);
    const auto here = [&] {
        const Placed* const control = focusedControl(screen.window(), controls);
        bool shown = false;
        if (control) {
            const QQuickItem& item = *control->item;
            shown = inView(item, item.mapRectToScene(QRectF(0, 0, item.width(), item.height())));
        }
        return Visit{control, screen.window().activeFocusItem(), shown};
    };
    QList<Visit> visited{here()};
    for (qsizetype press = 0; press < controls.size(); ++press) {
        screen.key(key);
        visited.append(here());
    }
    return visited;
}

QString describeFocused(const Visit& visit) {
    return visit.control ? describeFocusable(visit.control->item) : describeFocusable(visit.focused.data());
}

}  // namespace

QStringList tabOrderFaults(const LoadedScreen& screen) {
    QQuickWindow& window = screen.window();
    const QList<Placed> controls = controlsBelow(focusRound(window));
    QStringList faults;
    if (controls.size() < 2) return faults;
    // From the control read first: top left.
    const Placed* first = &controls.front();
    for (const Placed& each : controls) {
        if (readsBefore(each.box, first->box) || (!readsBefore(first->box, each.box) && each.box.top() < first->box.top()))
            first = &each;
    }
    const QList<Visit> forth = walk(screen, controls, *first, Qt::Key_Tab);
    if (forth.front().control != first) return {QStringLiteral("%1 does not take the focus").arg(describeFocusable(first->item))};
    for (qsizetype i = 1; i < forth.size(); ++i) {
        if (!forth[i].control) {
            faults << QStringLiteral("Tab from %1 leaves the controls for %2").arg(describeFocused(forth[i - 1]), describeFocused(forth[i]));
            return faults;
        }
        if (forth[i].control == forth[i - 1].control) {
            faults << QStringLiteral("Tab keeps the focus on %1").arg(describeFocused(forth[i]));
            return faults;
        }
    }
    // Once round every control, and back to the first.
    for (const Placed& each : controls) {
        const auto times = std::count_if(forth.begin(), forth.end() - 1, [&](const Visit& visit) { return visit.control == &each; });
        if (times != 1) faults << QStringLiteral("Tab reaches %1 %2 times going round").arg(describeFocusable(each.item)).arg(times);
    }
    // The focus always shows: a page scrolls the control that Tab brings it to into view.
    for (qsizetype i = 1; i < forth.size(); ++i) {
        if (!forth[i].shown) {
            faults << QStringLiteral("Tab brings the focus to %1 out of view").arg(describeFocused(forth[i]));
            break;
        }
    }
    if (forth.back().control != first)
        faults << QStringLiteral("Tab from the last control goes to %1, not round to %2")
                      .arg(describeFocused(forth.back()), describeFocusable(first->item));
    // In reading order: nothing read before a control comes after it, among the controls in view.
    for (qsizetype j = 1; j + 1 < forth.size(); ++j) {
        if (!forth[j].control->inView) continue;
        for (qsizetype i = 0; i < j; ++i) {
            if (!forth[i].control->inView) continue;
            if (readsBefore(forth[j].control->box, forth[i].control->box)) {
                faults << QStringLiteral("Tab reaches %1 after %2, which is read after it")
                              .arg(describeFocused(forth[j]), describeFocused(forth[i]));
                break;
            }
        }
    }
    // Shift+Tab the same way back.
    const QList<Visit> back = walk(screen, controls, *first, Qt::Key_Backtab);
    for (qsizetype i = 1; i < back.size(); ++i) {
        const Placed* expected = forth[forth.size() - 1 - i].control;
        if (back[i].control != expected) {
            faults << QStringLiteral("Shift+Tab from %1 goes to %2, not %3")
                          .arg(describeFocused(back[i - 1]), describeFocused(back[i]), describeFocusable(expected->item));
            break;
        }
    }
    return faults;
}

}  // namespace ondrika::testing
