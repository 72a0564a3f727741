#include "app/support/accessibility_check.h"

#include <QtCore/QSet>
#include <QtGui/QAccessible>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <algorithm>
#include <functional>

namespace ondrika::testing {
namespace {

bool shown(const QQuickItem& item) {
    return item.isVisible() && item.opacity() > 0 && item.width() > 0 && item.height() > 0;
}

// A symbol drawn from the icon font: its "text" is a private-use code point, no words.
bool isSymbol(const QString& text) {
    for (const QChar c : text)
        if (c.category() != QChar::Other_PrivateUse && !c.isSpace()) return false;
    return true;
}

bool isControl(const QQuickItem& item) {
    if (item.inherits("QQuickAbstractButton")) return true;
    if (item.inherits("QQuickTextInput")) return true;
    return item.inherits("QQuickTextEdit") && !item.property("readOnly").toBool();
}

QString describe(const QQuickItem& item) {
    QString what = QString::fromLatin1(item.metaObject()->className()).section(QLatin1Char('_'), 0, 0);
    if (!item.objectName().isEmpty()) what += QStringLiteral(" \"%1\"").arg(item.objectName());
    const QString text = item.property("text").toString().left(60);
    if (!text.isEmpty()) what += QStringLiteral(" \u2039%1\u203a").arg(text);
    return what;
}

// The component a plain item is part of (a text of the kit's page header reads "in PageHeader"), so
// that a fault names the file to mend.
QString partOf(const QQuickItem& item) {
    for (const QQuickItem* up = item.parentItem(); up; up = up->parentItem()) {
        const QString type = QString::fromLatin1(up->metaObject()->className()).section(QLatin1Char('_'), 0, 0);
        if (!type.startsWith(QLatin1String("QQuick"))) return QStringLiteral(" in ") + type;
    }
    return {};
}

// Every object the window's accessible tree reaches, with its interface. A web view answers with
// interfaces of Qt WebEngine's own classes, compiled without run-time type information, where the
// type check of a member call finds no type behind the vtable ("invalid vptr"): the walk only calls
// QAccessibleInterface's own members, so that one check is left out here.
#if defined(__clang__)
__attribute__((no_sanitize("vptr")))
#endif
void reach(QAccessibleInterface* node, QHash<QObject*, QAccessibleInterface*>& reached, int depth = 0) {
    if (!node || depth > 200) return;
    if (QObject* object = node->object()) {
        if (reached.contains(object)) return;
        reached.insert(object, node);
    }
    for (int i = 0; i < node->childCount(); ++i) reach(node->child(i), reached, depth + 1);
}

bool choiceRole(QAccessible::Role role) {
    return role == QAccessible::RadioButton || role == QAccessible::PageTab || role == QAccessible::CheckBox;
}

bool controlRole(QAccessible::Role role) {
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::PageTab:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::Link:
    case QAccessible::EditableText:
    case QAccessible::ComboBox:
    case QAccessible::ListItem:
    case QAccessible::MenuItem:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
        return true;
    default:
        return false;
    }
}

void checkControl(QQuickItem& item, QAccessibleInterface* node, QStringList& faults) {
    const QString who = describe(item);
    if (!node) {
        faults << who + QStringLiteral(": not in the accessible tree");
        return;
    }
    const QAccessible::Role role = node->role();
    const QAccessible::State state = node->state();
    if (node->text(QAccessible::Name).trimmed().isEmpty()) faults << who + QStringLiteral(": no name");
    // A button that does nothing (a figure with a tooltip, a row without an action) is read as text;
    // the keyboard must then pass it by.
    if (role == QAccessible::StaticText) {
        if (item.activeFocusOnTab()) faults << who + QStringLiteral(": read as text, but takes the focus");
        return;
    }
    if (!controlRole(role)) faults << who + QStringLiteral(": role %1 is not a control's").arg(int(role));
    if (role == QAccessible::ButtonDropDown && !state.expandable)
        faults << who + QStringLiteral(": shows or hides a part, but does not say whether it is open");
    if (bool(state.disabled) == item.isEnabled())
        faults << who + (item.isEnabled() ? QStringLiteral(": reported disabled") : QStringLiteral(": disabled but reported enabled"));

    const QVariant selected = item.property("selected");
    const bool choice = selected.isValid() || state.checkable || item.property("checkable").toBool();
    if (choice) {
        if (!choiceRole(role)) faults << who + QStringLiteral(": an option, but its role (%1) is no radio button, tab or check box").arg(int(role));
        if (!state.checkable) faults << who + QStringLiteral(": an option, but not checkable");
        const bool shownChecked = selected.isValid() ? selected.toBool() : item.property("checked").toBool();
        if (state.checkable && bool(state.checked) != shownChecked && (selected.isValid() || item.property("checkable").toBool()))
            faults << who + QStringLiteral(": reported %1").arg(state.checked ? QStringLiteral("checked, shown unchecked") : QStringLiteral("unchecked, shown checked"));
    }
    if (item.inherits("QQuickAbstractButton")) {
        QAccessibleActionInterface* const actions = node->actionInterface();
        // Qt lists "Toggle" for the roles it toggles, "Press" for the others.
        const QString action = role == QAccessible::RadioButton || role == QAccessible::CheckBox ? QAccessibleActionInterface::toggleAction()
                                                                                                  : QAccessibleActionInterface::pressAction();
        const int presses = actions ? int(actions->actionNames().count(action)) : 0;
        // Qt lists no action for a tab: a screen reader selects it.
        if (presses != 1 && !(role == QAccessible::PageTab && presses == 0)) faults << who + QStringLiteral(": offers \"%1\" %2 times").arg(action).arg(presses);
    }
}

bool textRole(QAccessible::Role role) {
    return role == QAccessible::StaticText || role == QAccessible::Heading || role == QAccessible::Paragraph;
}

// Whether a text's name says nothing on its own: empty, only punctuation or symbols, or a bare
// number with neither unit nor words ("0", "-1", "."), as a figure drawn in pieces reads.
bool meaningless(const QString& name) {
    for (const QChar c : name) {
        if (c.isLetter() || c.category() == QChar::Symbol_Currency || c == QLatin1Char('%')) return false;
    }
    return true;  // nothing but digits, signs, separators and punctuation, or nothing at all
}

// Whether `text` is read as part of an ancestor's name that the tree reaches.
bool readByAncestor(const QQuickItem& item, const QString& text, const QHash<QObject*, QAccessibleInterface*>& reached) {
    for (QQuickItem* up = item.parentItem(); up; up = up->parentItem()) {
        if (QAccessibleInterface* node = reached.value(up)) {
            // A combo box is read with the choice it shows.
            if (node->role() == QAccessible::ComboBox) return true;
            const QString name = node->text(QAccessible::Name);
            if (name.contains(text.simplified(), Qt::CaseInsensitive)) return true;
        }
    }
    return false;
}

// What a line says in words and figures: the signs drawn beside them (an arrow after a link) are
// not read, and a minus sign reads as a hyphen does.
QString wordsOf(const QString& text) {
    QString said;
    for (const QChar c : text) {
        if (c == QChar(0x2212)) said += QLatin1Char('-');
        else if (c.category() != QChar::Symbol_Math && c.category() != QChar::Symbol_Other) said += c;
    }
    return said.simplified();
}

// The named lines a control draws (its figure, its subtitle), or with TextsRead::every all of
// them, each of which its name has to hold.
void checkDrawnTexts(const QQuickItem& control, const QQuickItem& inside, const QString& name, TextsRead texts, QStringList& faults) {
    for (QQuickItem* child : inside.childItems()) {
        if (!shown(*child)) continue;
        // A control inside it (a row's own button) is read by its own name.
        if (isControl(*child)) continue;
        if (child->inherits("QQuickText") && (texts == TextsRead::every || !child->objectName().isEmpty())) {
            const QString text = child->property("text").toString().simplified();
            // A sign drawn as the button's face ("+", "−") is what its name says in words.
            const bool words = !meaningless(text) || std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isDigit(); });
            if (!text.isEmpty() && !isSymbol(text) && words && !wordsOf(name).contains(wordsOf(text), Qt::CaseInsensitive))
                faults << describe(control) + partOf(control) + QStringLiteral(": shows \"%1\", which its name does not say").arg(text);
        }
        checkDrawnTexts(control, *child, name, texts, faults);
    }
}

// Whether `text` labels a control beside it (a field's caption, a stepper's line, a picker's
// title, the value a combo box shows): the screen reader reads it as that control's name or value.
bool labelsAControl(const QQuickItem& item, const QString& text, const QHash<QObject*, QAccessibleInterface*>& reached) {
    const QString words = text.simplified();
    std::function<bool(const QQuickItem&)> named = [&](const QQuickItem& below) {
        for (QQuickItem* child : below.childItems()) {
            if (QAccessibleInterface* node = reached.value(child); node && controlRole(node->role())) {
                if (node->text(QAccessible::Name).simplified().contains(words, Qt::CaseInsensitive)) return true;
                if (node->role() == QAccessible::ComboBox && node->text(QAccessible::Value).simplified() == words) return true;
            }
            if (named(*child)) return true;
        }
        return false;
    };
    const QQuickItem* near = item.parentItem();
    for (int level = 0; near && level < 2; ++level, near = near->parentItem())
        if (named(*near)) return true;
    return false;
}

// Whatever a screen reader can reach inside a part the window keeps from it (behind a modal panel).
void findReachable(const QQuickItem& item, const QHash<QObject*, QAccessibleInterface*>& reached, QStringList& faults) {
    for (QQuickItem* child : item.childItems()) {
        if (reached.contains(child)) faults << describe(*child) + QStringLiteral(": reachable behind a modal panel");
        findReachable(*child, reached, faults);
    }
}

void walk(QQuickItem& item, const QHash<QObject*, QAccessibleInterface*>& reached, TextsRead texts, QStringList& faults) {
    if (!item.isVisible() || item.opacity() <= 0) return;
    // An item of no size (a row of buttons placed by hand) still draws what it holds.
    if (!shown(item)) {
        for (QQuickItem* child : item.childItems()) walk(*child, reached, texts, faults);
        return;
    }
    if (item.inherits("ondrika::ReaderScope") && item.property("hidden").toBool()) {
        findReachable(item, reached, faults);
        return;
    }
    if (isControl(item)) {
        checkControl(item, reached.value(&item), faults);
        // What a control draws is read only as its name (a screen reader meets no children of a
        // button), so the figures and words it shows by name have to be in it.
        // Its description, read after its name, counts too.
        if (QAccessibleInterface* const node = reached.value(&item))
            checkDrawnTexts(item, item, node->text(QAccessible::Name) + QLatin1Char(' ') + node->text(QAccessible::Description), texts, faults);
        return;
    }
    // Every text a screen reader meets says something: a piece of a figure or a line with no
    // words is read as noise.
    if (QAccessibleInterface* const node = reached.value(&item); node && textRole(node->role())) {
        const QString name = node->text(QAccessible::Name);
        if (meaningless(name))
            faults << describe(item) + QStringLiteral(": read as \"%1\", which says nothing").arg(name.simplified());
    }
    // The lines a screen names for its tests are its figures, headings, verdicts and sentences;
    // a screen that is read whole has every line read.
    if (item.inherits("QQuickText") && (texts == TextsRead::every || !item.objectName().isEmpty())) {
        const QString text = item.property("text").toString().simplified();
        if (!isSymbol(text) && !readByAncestor(item, text, reached) && !labelsAControl(item, text, reached)) {
            QAccessibleInterface* const node = reached.value(&item);
            if (!node)
                faults << describe(item) + partOf(item) + QStringLiteral(": text not in the accessible tree");
            else if (node->text(QAccessible::Name).trimmed().isEmpty())
                faults << describe(item) + QStringLiteral(": text without a name");
        }
    }
    for (QQuickItem* child : item.childItems()) walk(*child, reached, texts, faults);
}

// Options that stand side by side under one node of the tree are one set to a screen reader
// ("2 of 4 selected" is what it says): exactly one of each set reports itself checked.
void checkOptionSets(const QQuickItem& root, const QHash<QObject*, QAccessibleInterface*>& reached, QStringList& faults) {
    QHash<QObject*, QList<QAccessibleInterface*>> sets;
    for (auto node = reached.begin(); node != reached.end(); ++node) {
        const QAccessible::Role role = node.value()->role();
        if (role != QAccessible::RadioButton && role != QAccessible::PageTab) continue;
        auto* const item = qobject_cast<QQuickItem*>(node.key());
        if (!item || !shown(*item) || !root.isAncestorOf(item)) continue;
        if (QAccessibleInterface* const parent = node.value()->parent()) sets[parent->object()] << node.value();
    }
    for (auto set = sets.cbegin(); set != sets.cend(); ++set) {
        const QList<QAccessibleInterface*>& options = set.value();
        if (options.size() < 2) continue;
        QStringList names;
        int checked = 0;
        for (QAccessibleInterface* option : options) {
            names << option->text(QAccessible::Name);
            if (option->state().checked) ++checked;
        }
        if (checked != 1)
            faults << QStringLiteral("%1 of the options %2 standing as one set report checked, not one").arg(checked).arg(names.join(QStringLiteral(", ")));
        // A screen reader says what the set chooses before its options ("Venue, Polymarket, 1 of 2").
        QAccessibleInterface* const holder = options.front()->parent();
        if (holder->text(QAccessible::Name).trimmed().isEmpty())
            faults << QStringLiteral("the options %1 stand in a set with no name").arg(names.join(QStringLiteral(", ")));
    }
}

// A tab list a screen reader meets is named, as a set of options is.
void checkTabLists(const QQuickItem& root, const QHash<QObject*, QAccessibleInterface*>& reached, QStringList& faults) {
    for (auto node = reached.begin(); node != reached.end(); ++node) {
        const QAccessible::Role role = node.value()->role();
        if (role != QAccessible::PageTabList) continue;
        auto* const item = qobject_cast<QQuickItem*>(node.key());
        if (!item || !shown(*item) || !root.isAncestorOf(item)) continue;
        if (node.value()->text(QAccessible::Name).trimmed().isEmpty())
            faults << describe(*item) + QStringLiteral(": a tab list with no name");
    }
}

// Whether nothing of `item` is on the screen: it or an item holding it is hidden (a part of another
// state, the item of a hidden Loader) or faded out to nothing. Qt keeps such items in the tree and
// only marks them invisible, which a screen reader walking the tree reads all the same.
QString outOfSight(const QQuickItem& item) {
    if (!item.isVisible()) return QStringLiteral("hidden");  // also when what holds it is
    for (const QQuickItem* up = &item; up; up = up->parentItem())
        if (qFuzzyIsNull(up->opacity())) return QStringLiteral("faded out");
    return {};
}

// Nothing out of sight is in the tree: a screen reader would read it out as if it were shown.
void checkHidden(const QHash<QObject*, QAccessibleInterface*>& reached, QStringList& faults) {
    for (auto node = reached.begin(); node != reached.end(); ++node) {
        auto* const item = qobject_cast<QQuickItem*>(node.key());
        if (!item) continue;
        if (const QString why = outOfSight(*item); !why.isEmpty())
            faults << describe(*item) + partOf(*item) + QStringLiteral(": %1, but in the accessible tree").arg(why);
    }
}

// A sheet, a popover or an alert a screen reader meets says what it is: it is read by its name
// before anything inside it.
void checkDialogs(const QHash<QObject*, QAccessibleInterface*>& reached, QStringList& faults) {
    for (auto node = reached.begin(); node != reached.end(); ++node) {
        const QAccessible::Role role = node.value()->role();
        if (role != QAccessible::Dialog && role != QAccessible::AlertMessage) continue;
        auto* const item = qobject_cast<QQuickItem*>(node.key());
        if (!item || !shown(*item)) continue;
        if (node.value()->text(QAccessible::Name).trimmed().isEmpty()) faults << describe(*item) + partOf(*item) + QStringLiteral(": a dialog with no name");
    }
}

QHash<QObject*, QAccessibleInterface*> reachedIn(QQuickWindow* window) {
    QHash<QObject*, QAccessibleInterface*> reached;
    if (window) reach(QAccessible::queryAccessibleInterface(window), reached);
    return reached;
}

}  // namespace

ScreenReaderListening::ScreenReaderListening() { QAccessible::setActive(true); }
ScreenReaderListening::~ScreenReaderListening() { QAccessible::setActive(false); }

QAccessibleInterface* screenReaderNode(const QQuickItem& item) {
    return reachedIn(item.window()).value(const_cast<QQuickItem*>(&item));
}

QStringList accessibilityFaults(const QQuickItem& root, TextsRead texts) {
    const QHash<QObject*, QAccessibleInterface*> reached = reachedIn(root.window());
    QStringList faults;
    walk(const_cast<QQuickItem&>(root), reached, texts, faults);
    checkOptionSets(root, reached, faults);
    checkTabLists(root, reached, faults);
    checkDialogs(reached, faults);
    checkHidden(reached, faults);
    faults.removeDuplicates();
    return faults;
}

}  // namespace ondrika::testing
