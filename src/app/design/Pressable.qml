import QtQuick
import QtQuick.Templates as T
import Ondrika.Design
import "press_chrome.js" as Chrome

// The base of every button the kit and the screens draw themselves. It takes keyboard focus from
// Tab only, so a click leaves the focus where it was (in the question field); it shows a ring while
// the keyboard has brought the focus to it, and Space or Return activates it. It is hovered only
// while enabled, names itself to screen readers (`text`, or `Accessible.name` when set) and shows
// `help` as a tooltip while the pointer rests on it. `isDefault` makes Return anywhere in its
// window activate it: a screen's default action. `pressScale` is the press feedback; 1 for none.
// A screen reader's "Press" activates it as a click would; `accessibleRole` is what it tells screen
// readers it is (Qt 6.4 puts its template's role over an `Accessible.role` set on a button). A
// choice among options is an Option, a box that is ticked or not a Check: those tell screen readers
// what they are and their state.
T.AbstractButton {
    id: control

    property string help
    property bool isDefault: false
    property real pressScale: 1
    property real ringRadius: height / 2   // the ring follows the control's own corners
    readonly property bool highlighted: hovered && enabled
    property int accessibleRole: Accessible.Button

    focusPolicy: Qt.TabFocus
    hoverEnabled: enabled
    Accessible.name: text
    Accessible.description: help
    // Out of the accessible tree while out of sight: Qt keeps hidden items in it.
    Accessible.ignored: !visible || opacity === 0

    // Called by the accessibility layer for the action the role lists; a handler on Accessible's
    // pressAction would list "Press" a second time.
    function accessiblePressAction() {
        activate()
    }

    function activate() {
        if (enabled)
            clicked()
    }

    // Return on a focused control is that control's, not the window's default action.
    Keys.onShortcutOverride: event => event.accepted = event.key === Qt.Key_Return || event.key === Qt.Key_Enter
    Keys.onReturnPressed: activate()
    Keys.onEnterPressed: activate()

    // The press feedback, the focus ring, the tooltip and the default action's shortcut, made the
    // first time one of them may show (press_chrome.js).
    property Item chrome: null
    readonly property bool chromeNeeded: Chrome.needed(control)
    onChromeNeededChanged: Chrome.make(control)
    Component.onCompleted: Chrome.make(control)
}
