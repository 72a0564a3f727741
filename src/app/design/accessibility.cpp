#include "app/design/accessibility.h"

#include <QtCore/QMetaMethod>
#include <QtGui/QAccessible>
#include <QtGui/QAccessibleObject>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <mutex>

#include "app/design/reader_scope.h"

namespace ondrika::Accessibility {
namespace {

// One of the item's `Accessible` attached properties. Qt makes the object that holds them a child of
// its item; a control of Qt Quick Controls can have two (the one QML sets and the one Qt's controls
// library made for itself), so a value set on either counts.
// Where both hold a text, the one that differs from the control's own `text` is the one QML set
// over Qt's default (a card that reads its price after its title).
QVariant accessibleProperty(const QQuickItem& item, const char* name) {
    QVariant found;
    for (QObject* child : item.children()) {
        if (!child->inherits("QQuickAccessibleAttached")) continue;
        const QVariant value = child->property(name);
        const bool isText = value.typeId() == QMetaType::QString;
        const bool set = isText ? !value.toString().isEmpty() : value.toBool();
        if (!set) {
            if (!found.isValid()) found = value;
            continue;
        }
        found = value;
        // a name, a role other than none, a flag that is on
        if (!isText || value.toString() != item.property("text").toString()) break;
    }
    return found;
}

// An item of a window as Qt's own interfaces place it in the tree.
class AccessibleNode : public QAccessibleObject {
public:
    explicit AccessibleNode(QQuickItem* item) : QAccessibleObject(item) {}

    QQuickItem* item() const { return static_cast<QQuickItem*>(object()); }

    QWindow* window() const override { return item()->window(); }

    // The nearest enclosing item that is in the tree; the window stands in for its content item.
    QAccessibleInterface* parent() const override {
        QQuickWindow* const shown = item()->window();
        for (QQuickItem* up = item()->parentItem(); up; up = up->parentItem()) {
            if (shown && up == shown->contentItem()) return QAccessible::queryAccessibleInterface(shown);
            if (QAccessibleInterface* node = QAccessible::queryAccessibleInterface(up)) return node;
        }
        return nullptr;
    }

    QAccessibleInterface* childAt(int x, int y) const override {
        for (int i = childCount() - 1; i >= 0; --i) {
            QAccessibleInterface* const node = child(i);
            if (node && node->rect().contains(x, y)) return node;
        }
        return nullptr;
    }

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) return property("name").toString();
        if (kind == QAccessible::Description) return property("description").toString();
        return {};
    }

    QRect rect() const override {
        const QQuickItem& it = *item();
        QQuickWindow* const shown = it.window();
        if (!shown || !it.isVisible() || qFuzzyIsNull(it.opacity())) return {};
        const QPointF corner = it.mapToScene(QPointF(0, 0));
        return {shown->mapToGlobal(corner.toPoint()), QSize(int(it.width()), int(it.height()))};
    }

protected:
    QAccessible::Role roleOr(QAccessible::Role otherwise) const {
        bool known = false;
        const int role = property("role").toInt(&known);
        return known && role != QAccessible::NoRole ? QAccessible::Role(role) : otherwise;
    }

    QAccessible::State shownState() const {
        QAccessible::State state;
        const QQuickItem& it = *item();
        state.invisible = !it.window() || !it.window()->isVisible() || !it.isVisible() || qFuzzyIsNull(it.opacity());
        return state;
    }

    QVariant property(const char* name) const { return accessibleProperty(*item(), name); }
};

// An item whose drawing is read as its name or text, with no children: as Qt does for the button
// and text field roles.
class AccessibleLeaf : public AccessibleNode {
public:
    using AccessibleNode::AccessibleNode;

    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
};

// A button of Qt Quick.
class AccessibleButton : public AccessibleLeaf, public QAccessibleActionInterface {
public:
    using AccessibleLeaf::AccessibleLeaf;

    // The kit's `accessibleRole`, else the role Qt's template gives its kind of button, else the
    // one set in QML.
    QAccessible::Role role() const override {
        const QQuickItem& button = *item();
        bool known = false;
        const int own = button.property("accessibleRole").toInt(&known);
        if (known && own != QAccessible::NoRole) return QAccessible::Role(own);
        if (button.inherits("QQuickRadioButton")) return roleOr(QAccessible::RadioButton);
        if (button.inherits("QQuickCheckBox") || button.inherits("QQuickSwitch")) return roleOr(QAccessible::CheckBox);
        if (button.inherits("QQuickTabButton")) return roleOr(QAccessible::PageTab);
        return roleOr(QAccessible::Button);
    }

    QAccessible::State state() const override {
        QAccessible::State state = shownState();
        const QQuickItem& button = *item();
        state.checkable = button.property("checkable").toBool();
        state.checked = state.checkable && button.property("checked").toBool();
        state.pressed = button.property("pressed").toBool();
        state.defaultButton = property("defaultButton").toBool();
        state.focused = button.hasActiveFocus();
        state.disabled = !button.isEnabled();
        state.focusable = button.isEnabled() && (button.activeFocusOnTab() || property("focusable").toBool());
        // A button that shows or hides a part below it declares `expanded`: whether the part is open.
        if (const QVariant expanded = button.property("expanded"); expanded.isValid()) {
            state.expandable = true;
            state.expanded = expanded.toBool();
            state.collapsed = !state.expanded;
        }
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
        return AccessibleLeaf::interface_cast(type);
    }

    // A choice is toggled, anything else pressed; either is the click the button would take.
    QStringList actionNames() const override {
        const QAccessible::Role kind = role();
        if (kind == QAccessible::CheckBox || kind == QAccessible::RadioButton) return {toggleAction()};
        return {pressAction()};
    }

    void doAction(const QString& action) override {
        if (!item()->isEnabled() || !actionNames().contains(action)) return;
        // The kit's buttons take the action as their own, running what a click runs.
        QQuickItem* const button = item();
        const QMetaObject* const meta = button->metaObject();
        const int own = meta->indexOfMethod("accessible" + action.toLatin1() + "Action()");
        if (own >= 0) {
            meta->method(own).invoke(button);
            return;
        }
        // Qt's own buttons are clicked as a pointer would: a checkable one checks (a tab of a set
        // stays checked), then clicked() goes out.
        if (button->property("checkable").toBool() && !(button->property("checked").toBool() && button->property("autoExclusive").toBool()))
            QMetaObject::invokeMethod(button, "toggle");
        QMetaObject::invokeMethod(button, "clicked");
    }

    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

// A one-line text field. Qt 6.4 reads a password field's own text to screen readers; this reads
// what the field shows (its mask), so a key typed there never leaves the process that way.
class AccessibleTextInput : public AccessibleLeaf, public QAccessibleTextInterface {
public:
    using AccessibleLeaf::AccessibleLeaf;

    QAccessible::Role role() const override { return roleOr(QAccessible::EditableText); }

    QAccessible::State state() const override {
        QAccessible::State state = shownState();
        const QQuickItem& field = *item();
        state.editable = !field.property("readOnly").toBool();
        state.readOnly = !state.editable;
        state.passwordEdit = field.property("echoMode").toInt() != 0;  // TextInput.Normal
        state.focused = field.hasActiveFocus();
        state.disabled = !field.isEnabled();
        state.focusable = field.isEnabled();
        state.selectableText = true;
        return state;
    }

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value) return shown();
        const QString said = AccessibleLeaf::text(kind);
        // Qt keeps a password field's Accessible.name from screen readers; such a field names
        // itself in `accessibleName` too.
        if (kind == QAccessible::Name && said.isEmpty()) return item()->property("accessibleName").toString();
        // The hint a field shows while empty says what goes in it.
        if (kind == QAccessible::Description && said.isEmpty()) return item()->property("placeholderText").toString();
        return said;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return AccessibleLeaf::interface_cast(type);
    }

    void selection(int index, int* start, int* end) const override {
        *start = *end = 0;
        if (index != 0 || selectionCount() == 0) return;
        *start = item()->property("selectionStart").toInt();
        *end = item()->property("selectionEnd").toInt();
    }
    int selectionCount() const override {
        return item()->property("selectionStart").toInt() != item()->property("selectionEnd").toInt() ? 1 : 0;
    }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int) override { QMetaObject::invokeMethod(item(), "deselect"); }
    void setSelection(int, int start, int end) override { QMetaObject::invokeMethod(item(), "select", Q_ARG(int, start), Q_ARG(int, end)); }
    int cursorPosition() const override { return item()->property("cursorPosition").toInt(); }
    void setCursorPosition(int position) override { item()->setProperty("cursorPosition", position); }
    QString text(int start, int end) const override { return shown().mid(start, end - start); }
    int characterCount() const override { return int(shown().size()); }
    QRect characterRect(int offset) const override {
        QRectF box;
        QMetaObject::invokeMethod(item(), "positionToRectangle", Q_RETURN_ARG(QRectF, box), Q_ARG(int, offset));
        QQuickWindow* const shownIn = item()->window();
        if (!shownIn) return {};
        return {shownIn->mapToGlobal(item()->mapToScene(box.topLeft()).toPoint()), box.size().toSize()};
    }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* start, int* end) const override {
        *start = *end = offset;
        return {};
    }

private:
    QString shown() const { return item()->property("displayText").toString(); }
};

// A ReaderScope: the shown items inside it that are in the tree, unless it is hidden.
class AccessibleScope : public AccessibleNode {
public:
    using AccessibleNode::AccessibleNode;

    QAccessible::Role role() const override { return roleOr(QAccessible::Grouping); }

    QAccessible::State state() const override {
        QAccessible::State state = shownState();
        if (static_cast<const ReaderScope*>(item())->hidden()) state.invisible = true;
        return state;
    }

    QAccessibleInterface* child(int index) const override {
        const QList<QQuickItem*> items = children();
        return index >= 0 && index < items.size() ? QAccessible::queryAccessibleInterface(items[index]) : nullptr;
    }
    int childCount() const override { return int(children().size()); }
    int indexOfChild(const QAccessibleInterface* node) const override {
        return int(children().indexOf(qobject_cast<QQuickItem*>(node->object())));
    }

private:
    // Qt lists an item's nearest descendants that are in the tree, in the order of the items.
    QList<QQuickItem*> children() const {
        QList<QQuickItem*> found;
        if (!static_cast<const ReaderScope*>(item())->hidden()) collect(*item(), found);
        return found;
    }
    static void collect(const QQuickItem& under, QList<QQuickItem*>& found) {
        for (QQuickItem* child : under.childItems()) {
            // What is hidden (a section with nothing to show, a button of another state) is not on
            // the screen, so not in the tree either, nor anything it holds.
            if (!child->isVisible()) continue;
            // An item a screen stands back from (a symbol, a figure read by what holds it) is passed
            // over; what it holds is not.
            if (!accessibleProperty(*child, "ignored").toBool() && QAccessible::queryAccessibleInterface(child))
                found << child;
            else
                collect(*child, found);
        }
    }
};

// Asked first for every object (factories installed later are asked first). An item's interface
// is made once, and may be asked for while its Accessible properties are still being made: the
// interfaces read those properties each time.
QAccessibleInterface* accessibleFactory(const QString& className, QObject* object) {
    auto* const item = qobject_cast<QQuickItem*>(object);
    if (!item) return nullptr;  // asked for every object: windows and plain objects too
    if (className == QLatin1String("QQuickAbstractButton")) return new AccessibleButton(item);
    if (className == QLatin1String("QQuickTextInput")) return new AccessibleTextInput(item);
    if (className == QLatin1String(ReaderScope::staticMetaObject.className())) return new AccessibleScope(item);
    return nullptr;
}

}  // namespace

void install() {
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(accessibleFactory); });
}

}  // namespace ondrika::Accessibility
