import QtQuick
import Ondrika.Design

// "Did you mean": the markets offered after a request found none for sure, each a row to click.
Rectangle {
    id: box

    property var markets: []
    signal chosen(var market)

    implicitHeight: stack.implicitHeight
    radius: 12
    color: Colors.canvas
    border.width: 1
    border.color: Colors.stroke

    Column {
        id: stack
        width: box.width
        topPadding: 10
        bottomPadding: 6

        SectionLabel {
            x: 12
            text: "Did you mean"
        }
        Item { width: 1; height: 4 }
        Repeater {
            model: box.markets
            delegate: MarketRowButton {
                required property var modelData
                objectName: "suggestionRow"
                width: stack.width
                market: modelData
                inset: 12
                onClicked: box.chosen(modelData)
            }
        }
    }
}
