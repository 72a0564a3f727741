import QtQuick
import Ondrika.Design

// A plain icon button of the research sheet: the symbol `icon.name`, named by `text` for screen
// readers and its tooltip.
Pressable {
    id: button

    implicitWidth: 28
    implicitHeight: 28
    help: text
    opacity: enabled ? 1 : 0.35

    background: Rectangle {
        radius: width / 2
        color: button.highlighted ? Colors.raised : "transparent"
    }
    contentItem: Icon {
        name: button.icon.name
        size: 13
        color: Colors.muted
    }
}
