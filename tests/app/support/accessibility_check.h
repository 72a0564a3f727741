#pragma once

#include <QtCore/QStringList>

class QAccessibleInterface;
class QQuickItem;

namespace ondrika::testing {

// What a screen reader would stumble on below `root` (shown in a window), one sentence a fault,
// each naming the item's objectName or text. A screen reader sees only what the window's
// accessible tree reaches, so that tree is walked as it would walk it:
// - every shown control (a button, a text field) is in the tree, has a name and a true role;
// - a button that is one of a set of options (it holds a "selected" property, as the kit's
//   segments, chips and tabs do) or that says it can be checked is a radio button, a tab or a
//   check box, and its checked state is the one it shows;
// - options that stand side by side under one node of the tree form one set, of which exactly
//   one reports itself checked, and that node has a name; so does every tab list;
// - a disabled control reports itself disabled, and a button offers "Press" once;
// - a button that shows or hides a part (role ButtonDropDown) says whether the part is open;
// - a button read as static text (a figure with a tooltip, a row without an action) is named and
//   takes no keyboard focus;
// - every shown line of text outside a control that the screen names (its headings, figures,
//   verdicts and error sentences carry an objectName), or with TextsRead::every every shown line
//   (explanations and empty-list sentences too), is in the tree with its words as its name, or is
//   part of the name of what holds it;
// - every line a control draws that the screen names (its figure, its subtitle: they carry an
//   objectName), or with TextsRead::every every line it draws, is part of the control's name,
//   since a screen reader reads nothing else of it;
// - every text in the tree says something: no empty name, and none that is only punctuation or a
//   bare number with neither unit nor words (a piece of a figure drawn in parts, a tick);
// - nothing inside a ReaderScope that is hidden (the page behind a modal panel) can be reached;
// - nothing out of sight is in the tree: no item that is hidden, held by a hidden item (a Loader's
//   while the Loader is hidden) or faded out to nothing;
// - every dialog shown in the window (a sheet, a popover, an alert) has a name.
enum class TextsRead { named, every };
QStringList accessibilityFaults(const QQuickItem& root, TextsRead texts = TextsRead::named);

// What a screen reader finds of `item` walking its window's accessible tree; null when it cannot reach it.
QAccessibleInterface* screenReaderNode(const QQuickItem& item);

// Qt Quick says more (and names less: a password field's name) while a screen reader listens: a
// test that reads a screen as one does holds one of these for as long as it reads.
class ScreenReaderListening {
public:
    ScreenReaderListening();
    ~ScreenReaderListening();
    ScreenReaderListening(const ScreenReaderListening&) = delete;
    ScreenReaderListening& operator=(const ScreenReaderListening&) = delete;
};

}  // namespace ondrika::testing
