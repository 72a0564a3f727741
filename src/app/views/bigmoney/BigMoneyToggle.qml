import QtQuick
import Ondrika.Design

// A small labelled on/off switch: the label, then a track whose knob slides right when on. The
// caller owns `isOn`; a click asks for the other value through switched().
Pressable {
    id: control

    property bool isOn: false
    signal switched(bool on)

    Accessible.role: Accessible.CheckBox
    Accessible.checkable: true
    Accessible.checked: isOn
    pressScale: 0.96
    leftPadding: 0
    rightPadding: 0
    implicitWidth: label.implicitWidth + 6 + track.width
    implicitHeight: Math.max(label.implicitHeight, track.height)

    onClicked: switched(!isOn)

    contentItem: Item {
        Text {
            id: label
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            textFormat: Text.PlainText
            font: Typo.small
            color: Colors.muted
        }
        Rectangle {
            id: track
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: 30
            height: 18
            radius: height / 2
            color: control.isOn ? Colors.accent : Colors.stroke

            Behavior on color { ColorAnimation { duration: 120 } }

            Rectangle {
                objectName: "knob"
                width: 14
                height: 14
                radius: 7
                y: 2
                x: control.isOn ? track.width - width - 2 : 2
                color: control.isOn ? Colors.onAccent : Colors.text

                Behavior on x { NumberAnimation { duration: 120; easing.type: Easing.OutQuad } }
            }
        }
    }
    background: Item {}
}
