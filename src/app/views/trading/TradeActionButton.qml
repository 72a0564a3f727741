import QtQuick
import Ondrika.Design

// The Buy or Sell button: a full-width capsule, red for real money and the accent for practice,
// faded while it can't act (but not while its order is out). It is the window's default action.
Pressable {
    id: action

    property bool real: false
    property bool busy: false
    property bool ready: false

    implicitHeight: 44
    enabled: ready
    isDefault: visible
    help: "Return"
    pressScale: 0.98
    background: Rectangle {
        radius: height / 2
        color: action.real ? Colors.negative : Colors.accent
        opacity: action.ready || action.busy ? 1 : 0.4
    }
    contentItem: Item {
        Row {
            anchors.centerIn: parent
            spacing: 8
            ThinkingDots {
                objectName: "placingDots"
                anchors.verticalCenter: parent.verticalCenter
                visible: action.busy
                color: action.real ? Colors.ink : Colors.onAccent
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: action.text
                textFormat: Text.PlainText
                font.family: Typo.family
                font.pixelSize: 15
                font.weight: Font.DemiBold
                color: action.real ? Colors.ink : Colors.onAccent
            }
        }
    }
}
