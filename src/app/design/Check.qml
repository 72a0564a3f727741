import QtQuick
import QtQuick.Templates as T
import Ondrika.Design
import "press_chrome.js" as Chrome

// A box that is on or off (the kit's switch, a trading panel's checkbox): a Pressable that screen
// readers read as a check box with its checked state. The owner keeps `checked`: a click, Space,
// Return or a screen reader's "Toggle" emits clicked() and leaves `checked` to the owner.
T.CheckBox {
    id: control

    property string help
    property bool isDefault: false
    property real pressScale: 1
    property real ringRadius: height / 2   // the ring follows the control's own corners
    readonly property bool highlighted: hovered && enabled

    focusPolicy: Qt.TabFocus
    hoverEnabled: enabled
    // A click leaves the state where it is.
    nextCheckState: () => checkState
    Accessible.name: text
    Accessible.description: help
    Accessible.ignored: !visible || opacity === 0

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
