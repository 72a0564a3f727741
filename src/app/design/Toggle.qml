import QtQuick
import Ondrika.Design

// The kit's on/off switch: the label, then a track whose knob slides right when on, lime when on
// and a plain track when off. The caller owns `checked`; a click asks for the other value through
// switched(), and the switch shows whatever the owner then decides. Laid out wider than it needs,
// the label takes the room and the track stays at the right end.
Check {
    id: control

    property color labelColor: Colors.muted
    signal switched(bool on)

    pressScale: 0.96
    leftPadding: 0
    rightPadding: 0
    font: Typo.small
    implicitWidth: label.implicitWidth + 6 + track.width
    implicitHeight: Math.max(label.implicitHeight, track.height)

    onClicked: switched(!checked)

    contentItem: Item {
        Text {
            id: label
            anchors.left: parent.left
            anchors.right: track.left
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: control.font
            color: control.labelColor
        }
        Rectangle {
            id: track
            objectName: "track"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: 30
            height: 18
            radius: height / 2
            color: control.checked ? Colors.accent : Colors.stroke

            Behavior on color { ColorAnimation { duration: 120 } }

            Rectangle {
                objectName: "knob"
                width: 14
                height: 14
                radius: 7
                y: 2
                x: control.checked ? track.width - width - 2 : 2
                color: control.checked ? Colors.onAccent : Colors.text

                Behavior on x { NumberAnimation { duration: 120; easing.type: Easing.OutQuad } }
            }
        }
    }
    background: Item {}
}
