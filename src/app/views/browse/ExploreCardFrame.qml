import QtQuick
import QtQuick.Layouts
import Ondrika.Design
import Ondrika.Pieces

// The frame of one browse card: the market's picture and the title over the card's own body, on
// a surface 372 high. Under the pointer it shows a thin border and lifts a little.
Item {
    id: frame

    required property var market
    required property string title
    property bool hover: false
    default property alias content: body.data

    implicitHeight: 372
    Layout.fillWidth: true

    Rectangle {
        id: card
        width: frame.width
        height: frame.height
        y: frame.hover ? -3 : 0
        radius: 28
        color: Colors.surface
        border.width: 1
        border.color: frame.hover ? Colors.stroke : "transparent"

        Behavior on y {
            SpringAnimation { spring: Motion.snappy.spring; damping: Motion.snappy.damping; epsilon: Motion.snappy.epsilon }
        }

        ColumnLayout {
            x: 20
            y: 20
            width: card.width - 40
            height: card.height - 40
            spacing: 14

            RowLayout {
                Layout.fillWidth: true
                spacing: 12

                MarketThumb {
                    Layout.alignment: Qt.AlignTop
                    market: frame.market
                    size: 36
                }
                Text {
                    objectName: "cardTitle"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 40
                    Layout.alignment: Qt.AlignTop
                    verticalAlignment: Text.AlignTop
                    text: frame.title
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    font.family: Typo.family
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    color: Colors.text
                }
            }
            Item {
                id: body
                Layout.fillWidth: true
                Layout.fillHeight: true
            }
        }
    }
}
