import QtQuick
import Ondrika.Design

// The notice before the first real order, with the box that acknowledges it.
Rectangle {
    id: notice

    property string text
    property bool acknowledged: false
    signal acknowledge(bool ack)

    height: lines.implicitHeight + 24
    radius: 12
    color: "transparent"
    border.width: 1
    border.color: Qt.rgba(Colors.negative.r, Colors.negative.g, Colors.negative.b, 0.6)

    Column {
        id: lines
        x: 12
        y: 12
        width: parent.width - 24
        spacing: 8
        Text {
            text: "Your first real order"
            textFormat: Text.PlainText
            font.family: Typo.family
            font.pixelSize: 13
            font.weight: Font.DemiBold
            color: Colors.text
        }
        Text {
            width: parent.width
            text: notice.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Typo.caption
            color: Colors.muted
        }
        TradeCheck {
            objectName: "ackCheck"
            width: parent.width
            ticked: notice.acknowledged
            text: "I understand: orders are sent from my own Polymarket account and Ondrika can't undo them."
            onTick: ticked => notice.acknowledge(ticked)
        }
    }
}
