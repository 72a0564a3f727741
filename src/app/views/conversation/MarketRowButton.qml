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
    // The hover fill's corners and its room from the sides, so it sits inside a rounded holder.
    property real fillRadius: 0
    property real fillInset: 0

    // A screen reader reads nothing of the button but its name: the row's detail line too.
    text: [ConversationText.question(market), ConversationText.detail(market)].filter(part => !!part).join(", ")
    implicitHeight: marketRow.implicitHeight
    ringRadius: 0
    leftPadding: inset
    rightPadding: inset
    background: Rectangle {
        objectName: "hoverFill"
        x: button.fillInset
        width: button.width - 2 * button.fillInset
        height: button.height
        radius: button.fillRadius
        color: button.hovered || button.pressed ? Colors.surface : "transparent"
    }
    contentItem: MarketRow {
        id: marketRow
        market: button.market
    }
}
