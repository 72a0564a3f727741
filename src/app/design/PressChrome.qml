import QtQuick
import QtQuick.Templates as T
import Ondrika.Design

// What the kit's buttons (Pressable, Option, Check) add to Qt's button templates: the press
// feedback at the control's `pressScale`, the focus ring (at `ringRadius`) while the keyboard has
// brought the focus to it, the tooltip of `help` while the pointer rests on it, and Return
// anywhere in its window activating it while it `isDefault`.
Item {
    id: chrome

    required property T.AbstractButton control

    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: chrome.control.isDefault && chrome.control.enabled && chrome.control.visible
        onActivated: chrome.control.activate()
    }

    PressStyle {
        target: chrome.control
        scale: chrome.control.pressScale
    }

    Rectangle {
        objectName: "focusRing"
        parent: chrome.control
        anchors.fill: parent
        anchors.margins: -3
        radius: chrome.control.ringRadius + 3
        color: "transparent"
        border.width: 2
        border.color: Colors.accent
        visible: chrome.control.visualFocus
    }

    // The tooltip is made only while it may show: a screen holds many buttons and few have help.
    Loader {
        active: chrome.control.highlighted && chrome.control.help !== ""
        sourceComponent: HelpTip {
            parent: chrome.control
            visible: true
            tip: chrome.control.help
        }
    }
}
