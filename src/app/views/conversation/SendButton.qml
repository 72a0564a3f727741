import QtQuick
import Ondrika.Design

// The composer's round send button: an arrow on the accent while there is something to send,
// faint on the stroke colour (and disabled) while the field is empty.
Pressable {
    id: button

    property real diameter: 36
    property bool empty: true

    text: "Send"
    enabled: !empty
    implicitWidth: diameter
    implicitHeight: diameter
    background: Rectangle {
        radius: button.diameter / 2
        color: button.empty ? Colors.stroke : Colors.accent
    }
    contentItem: Icon {
        name: "arrow.up"
        size: 14 / 1.2
        font.weight: Font.Bold
        color: button.empty ? Colors.faint : Colors.onAccent
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
