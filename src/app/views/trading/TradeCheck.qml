import QtQuick
import Ondrika.Design

// A checkbox of a trading panel: a small square that fills with the accent and a wrapping label.
Check {
    id: box

    property bool ticked: false
    property color ink: Colors.text
    signal tick(bool ticked)

    implicitHeight: Math.max(18, label.implicitHeight)
    ringRadius: 4
    checked: ticked
    onClicked: box.tick(!box.ticked)

    contentItem: Item {
        Rectangle {
            id: square
            y: 1
            width: 14
            height: 14
            radius: 4
            color: box.ticked ? Colors.accent : "transparent"
            border.width: box.ticked ? 0 : 1
            border.color: Colors.muted
            Icon {
                anchors.centerIn: parent
                visible: box.ticked
                name: "checkmark"
                size: 8
                color: Colors.onAccent
            }
        }
        Text {
            id: label
            x: 22
            width: box.width - 22
            text: box.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Typo.caption
            color: box.ink
        }
    }
}
