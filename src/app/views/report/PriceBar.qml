import QtQuick
import Ondrika.Design
import Ondrika.State

// Where the market price, the all-in cost of a share and Ondrika's fair value lie on one scale: a
// track 52 high with the cost segment, the edge segment (a bought side worth more than it costs)
// and the two marks with their labels, then the legend.
Column {
    id: bar

    property real market: 0
    property real cost: 0
    property real fair: 0
    property bool buy: false
    property bool hasFee: false
    readonly property var rules: ReportPieces.priceBar(market, cost, fair, buy, hasFee)

    function xOf(value) { return ReportPieces.barX(value, rules.lo, rules.hi, width) }

    spacing: 6
    Accessible.role: Accessible.Graphic
    Accessible.name: rules.accessibleName

    Item {
        id: area
        width: bar.width
        height: 52

        Rectangle {
            width: parent.width
            height: 6
            y: 23
            radius: 3
            color: Colors.stroke
        }
        Rectangle {
            objectName: "costSegment"
            x: bar.xOf(bar.market)
            y: 23
            width: Math.max(bar.xOf(bar.cost) - bar.xOf(bar.market), 2)
            height: 6
            color: Colors.muted
            opacity: 0.7
        }
        Rectangle {
            objectName: "edgeSegment"
            visible: bar.rules.showsEdge
            x: bar.xOf(bar.cost)
            y: 23
            width: bar.xOf(bar.fair) - bar.xOf(bar.cost)
            height: 6
            color: Colors.positive
        }
        Rectangle {
            x: bar.xOf(bar.market) - 1
            y: 18
            width: 2
            height: 16
            color: Colors.text
        }
        ReadText {
            objectName: "marketLabel"
            x: ReportPieces.labelCentre(bar.xOf(bar.market), area.width) - width / 2
            y: 8 - height / 2
            text: bar.rules.marketLabel
            textFormat: Text.PlainText
            font.family: Typo.family
            font.pixelSize: 11
            font.weight: Font.Medium
            color: Colors.muted
        }
        Rectangle {
            x: bar.xOf(bar.fair) - 1
            y: 18
            width: 2
            height: 16
            color: bar.buy ? Colors.positive : Colors.text
        }
        ReadText {
            objectName: "fairLabel"
            x: ReportPieces.labelCentre(bar.xOf(bar.fair), area.width) - width / 2
            y: 46 - height / 2
            text: bar.rules.fairLabel
            textFormat: Text.PlainText
            font.family: Typo.family
            font.pixelSize: 11
            font.weight: Font.DemiBold
            color: bar.buy ? Colors.positive : Colors.text
        }
    }

    Row {
        spacing: 14
        Row {
            spacing: 6
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 14
                height: 4
                radius: 2
                color: Colors.muted
                opacity: 0.7
            }
            ReadText {
                objectName: "costLegend"
                text: bar.rules.costLegend
                textFormat: Text.PlainText
                font: Typo.caption
                color: Colors.faint
            }
        }
        Row {
            spacing: 6
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 14
                height: 4
                radius: 2
                color: bar.rules.showsEdge ? Colors.positive : Colors.stroke
            }
            ReadText {
                objectName: "edgeLegend"
                text: bar.rules.edgeLegend
                textFormat: Text.PlainText
                font: Typo.caption
                color: Colors.faint
            }
        }
    }
}
