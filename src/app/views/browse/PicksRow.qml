import QtQuick
import QtQuick.Layouts
import Ondrika.Design
import Ondrika.Pieces

// One pick of the shortlist: the paper row that opens its analysis, and for a call on a venue
// the app can reach, the bet button beside it.
RowLayout {
    id: line

    required property var row
    property color chipColor: Colors.accent
    signal open()
    signal bet()

    spacing: 8

    PaperRow {
        objectName: "pickRow"
        Layout.fillWidth: true
        title: line.row.title
        subtitle: line.row.subtitle
        chip: line.row.chip
        chipColor: line.chipColor
        value: line.row.value
        clickAction: () => line.open()
        leading: Component { MarketThumb { market: line.row.market; size: 34 } }
    }
    Pressable {
        id: betButton
        implicitWidth: implicitContentWidth + leftPadding + rightPadding
        implicitHeight: implicitContentHeight + topPadding + bottomPadding
        objectName: "betButton"
        visible: line.row.betTitle !== ""
        Layout.rightMargin: 8
        text: line.row.betTitle
        pressScale: 0.95
        leftPadding: 14
        rightPadding: 14
        topPadding: 7
        bottomPadding: 7
        onClicked: line.bet()
        background: Rectangle {
            radius: height / 2
            color: Colors.ink
        }
        contentItem: Text {
            text: betButton.text
            textFormat: Text.PlainText
            font.family: Typo.family
            font.pixelSize: 12
            font.weight: Font.DemiBold
            color: Colors.paper
        }
    }
}
