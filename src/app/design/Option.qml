import QtQuick
import QtQuick.Templates as T
import Ondrika.Design
import "press_chrome.js" as Chrome

// One choice of a set (segments, tabs, chips): a Pressable that screen readers read as a radio
// button, checked while it is `selected`. The owner keeps the selection: a click, Space, Return or
// a screen reader's "Toggle" emits clicked() and the option shows whatever `selected` then says.
T.RadioButton {
    id: control

    property bool selected: false
    property string help
    property bool isDefault: false
    property real pressScale: 1
    property real ringRadius: height / 2   // the ring follows the control's own corners
    readonly property bool highlighted: hovered && enabled

    focusPolicy: Qt.TabFocus
    hoverEnabled: enabled
    autoExclusive: false
    checked: selected
    Accessible.name: text
    Accessible.description: help
    Accessible.ignored: !visible || opacity === 0

    // Qt checks a radio button before it emits clicked(); its checked state goes back to what the
    // owner says, so a choice the owner refuses does not show as made.
    onToggled: toggle()

    function accessibleToggleAction() {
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
