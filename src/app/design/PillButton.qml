import QtQuick
import Ondrika.Design

// The standard capsule button: `title` after an optional symbol (`icon.name`), accent-filled when
// `prominent`. A click, Space or Return while focused (or Return anywhere in the window when it
// `isDefault`) emits clicked(). Hovering an enabled pill changes the fill over 0.12 s with an
// ease-out; pressing shrinks the pill to 96 %. `help` is shown as a tooltip while the pointer rests
// on it.
Pressable {
    id: pill

    property string title
    property bool prominent: false
    readonly property color fill: prominent ? (highlighted ? Qt.rgba(Colors.accent.r, Colors.accent.g, Colors.accent.b, 0.88) : Colors.accent)
                                            : (highlighted ? Colors.stroke : Colors.raised)
    readonly property color ink: prominent ? Colors.onAccent : Colors.text

    text: title
    pressScale: 0.96
    leftPadding: 16
    rightPadding: 16
    topPadding: 9
    bottomPadding: 9
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    opacity: enabled ? 1 : 0.45

    contentItem: Row {
        spacing: 6

        Icon {
            anchors.verticalCenter: parent.verticalCenter
            visible: name !== ""
            name: pill.icon.name
            size: 12
            color: pill.ink
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: pill.title
            textFormat: Text.PlainText
            font.family: Typo.family
            font.pixelSize: 13
            font.weight: Font.Medium
            color: pill.ink
        }
    }

    background: Rectangle {
        radius: height / 2
        color: pill.fill

        Behavior on color {
            ColorAnimation {
                duration: 120
                easing.type: Easing.Bezier
                easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]   // ease-out
            }
        }
    }
}
