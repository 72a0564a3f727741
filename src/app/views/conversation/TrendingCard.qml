import QtQuick
import Ondrika.Design
import Ondrika.Pieces
import Ondrika.State

// A busy market to analyse with one click: its picture, question, game tag, first outcome's price,
// outcome and venue, and an arrow that brightens under the pointer.
Pressable {
    id: card

    required property var market

    text: ConversationText.question(market)
    // Read whole: the question, then the price and the line under it.
    Accessible.name: [text, ConversationText.firstPercent(market), ConversationText.trendingLine(market)].filter(part => part !== "").join(", ")
    help: "Analyse this market"
    pressScale: 0.98
    ringRadius: 16
    implicitHeight: Math.max(86, content.implicitHeight + 28)
    padding: 14
    background: Rectangle {
        radius: 16
        color: card.hovered ? Colors.raised : Colors.surface
        border.width: 1
        border.color: Qt.rgba(Colors.stroke.r, Colors.stroke.g, Colors.stroke.b, card.hovered ? 1 : 0.6)
    }
    contentItem: Item {
        id: content
        implicitHeight: Math.max(thumb.height, texts.implicitHeight)

        MarketThumb {
            id: thumb
            market: card.market
            size: 40
        }
        Column {
            id: texts
            anchors.left: thumb.right
            anchors.leftMargin: 12
            anchors.right: arrow.left
            anchors.rightMargin: 12
            spacing: 6
            Text {
                width: parent.width
                text: ConversationText.question(card.market)
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font.family: Typo.family
                font.pixelSize: 13
                font.weight: Font.Medium
                color: Colors.text
            }
            Row {
                spacing: 6
                GameTag {
                    anchors.verticalCenter: parent.verticalCenter
                    markets: card.market
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: ConversationText.firstPercent(card.market)
                    font.family: Typo.figures
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    color: Colors.text
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: ConversationText.trendingLine(card.market)
                    textFormat: Text.PlainText
                    font.family: Typo.family
                    font.pixelSize: 12
                    color: Colors.faint
                }
            }
        }
        Icon {
            id: arrow
            anchors.right: parent.right
            name: "arrow.up.right"
            size: 11 / 1.2
            font.weight: Font.DemiBold
            color: card.hovered ? Colors.text : Colors.faint
        }
    }
}
