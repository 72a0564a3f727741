import QtQuick
import QtQuick.Window
import Ondrika.Design
import Ondrika.State

// The tray's popup: the menu-bar popover in a frameless window as tall as its content. It goes
// away on Escape and when another window takes the focus.
Window {
    id: popup

    required property MenuBarPresenter menu

    objectName: "trayPopup"
    title: "Ondrika"
    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
    width: 360
    height: popover.implicitHeight
    color: "transparent"

    onActiveChanged: if (!active) popup.hide()

    MenuBarPopover {
        id: popover
        objectName: "menuBarPopover"
        menu: popup.menu
        focus: true
        Keys.onEscapePressed: popup.hide()
    }
}
