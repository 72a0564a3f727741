import QtQuick
import QtQuick.Templates as T
import Ondrika.Design

// The standard capsule button: `title` after an optional symbol (`icon.name`), accent-filled when
// `prominent`. A click emits clicked(). Hovering changes the fill over 0.12 s with an ease-out;
// pressing shrinks the pill to 96 %. `help` is shown as a tooltip while the pointer rests on it.
T.AbstractButton {
    id: pill

    property string title
    property bool prominent: false
    property string help
    readonly property color fill: prominent ? (hovered ? Qt.rgba(Colors.accent.r, Colors.accent.g, Colors.accent.b, 0.88) : Colors.accent)
                                            : (hovered ? Colors.stroke : Colors.raised)
    readonly property color ink: prominent ? Colors.onAccent : Colors.text

    text: title
    hoverEnabled: true
    leftPadding: 16
    rightPadding: 16
    topPadding: 9
    bottomPadding: 9
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    opacity: enabled ? 1 : 0.45
    Accessible.role: Accessible.Button
    Accessible.name: title
    Accessible.description: help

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

    PressStyle {
        target: pill
        scale: 0.96
    }

    T.ToolTip {
        parent: pill
        visible: pill.hovered && pill.help !== ""
        delay: 700
        text: pill.help
        x: (pill.width - width) / 2
        y: pill.height + 6
        padding: 6
        contentItem: Text {
            text: pill.help
            textFormat: Text.PlainText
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
