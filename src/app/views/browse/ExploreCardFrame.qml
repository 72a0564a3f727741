import QtQuick
import Ondrika.Design
import Ondrika.Pieces

// The frame of one browse card: the market's picture and the title over the card's own body, on
// a surface 372 high. Under the pointer it shows a thin border and lifts a little. Placed by plain
// positions rather than layouts: a grid scrolled by builds a row of these at a time.
Item {
    id: frame

    required property var market
    required property string title
    property bool hover: false
    default property alias content: body.data

    implicitHeight: 372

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

        // Margins of 20; the picture and the title in a row 40 high, the body 14 below it.
        MarketThumb {
            x: 20
            y: 20
            market: frame.market
            size: 36
        }
        Text {
            objectName: "cardTitle"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            x: 20 + 36 + 12
            y: 20
            width: card.width - 40 - 36 - 12
            height: 40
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
        Item {
            id: body
            x: 20
            y: 20 + 40 + 14
            width: card.width - 40
            height: card.height - 40 - 40 - 14
        }
    }
}
