import QtQuick
import Ondrika.Design

// A side panel still to be built (buy, sell or collect), 400 wide at the trailing edge.
Rectangle {
    id: panel

    property string kind
    property string key

    color: Colors.surface
    border.width: 1
    border.color: Colors.stroke

    // Clicks on the panel stay on it; the dim behind closes panels.
    MouseArea {
        anchors.fill: parent
    }

    PlaceholderPage {
        anchors.fill: parent
        title: panel.kind === "buy" ? "Buy" : panel.kind === "sell" ? "Sell" : "Collect winnings"
        detail: "This panel is on its way."
    }
}
