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
        sourceComponent: T.ToolTip {
            parent: chrome.control
            visible: true
            delay: 700
            text: chrome.control.help
            x: (chrome.control.width - width) / 2
            y: chrome.control.height + 6
            // Kept 6 pixels inside the window, moved in from an edge and wrapped when wider.
            margins: 6
            implicitWidth: Math.min(implicitContentWidth + leftPadding + rightPadding, 320)
            implicitHeight: implicitContentHeight + topPadding + bottomPadding
            padding: 6
            contentItem: Text {
                text: chrome.control.help
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Typo.caption
                color: Colors.text
            }
            background: Rectangle {
                radius: 6
                color: Colors.raised
                border.color: Colors.stroke
            }
        }
    }
}
