import QtQuick
import Ondrika.Design
import Ondrika.State

// A market of a list (the composer's matches, "Did you mean") as a button around its MarketRow,
// `inset` from the sides; the surface colour lies behind it while the pointer is over it or it is
// pressed, at once (no animation).
Pressable {
    id: button

    required property var market
    property real inset: 18

    text: ConversationText.question(market)
    implicitHeight: marketRow.implicitHeight
    ringRadius: 0
    leftPadding: inset
    rightPadding: inset
    background: Rectangle {
        objectName: "hoverFill"
        color: button.hovered || button.pressed ? Colors.surface : "transparent"
    }
    contentItem: MarketRow {
        id: marketRow
        market: button.market
    }
}
