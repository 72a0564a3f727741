pragma ComponentBehavior: Bound
import QtQuick
import Ondrika.Design
import Ondrika.Pieces

// The card of an event: up to five of its markets as bars that grow in one after another, the
// first with its price above it, and a footer with the venue, the number of outcomes, the timing
// and the leading market's change. A tap on a bar analyses that bar's market. The bars' growing
// is built only on a card that draws in; elsewhere they stand at full height from the start. One
// chart draws every bar; the buttons over them hold only their two lines of text.
ExploreCardFrame {
    id: bars

    required property var card
    // Grows the bars in; otherwise they stand at full height at once.
    property bool drawIn: true
    signal analyse(var market)

    // The button of bar `index`, for the keyboard's ring that stands round it; null while unbuilt.
    function rungAt(index) {
        return index >= 0 && index < rungRepeater.count ? rungRepeater.itemAt(index) : null
    }

    // Whether the bars grow in.
    readonly property bool growing: drawIn && !Motion.reduceMotion

    // The bars' list, read from the model once.
    readonly property var rungList: card.rungs

    market: card.market
    title: card.title
    hover: pointer.hovered

    HoverHandler { id: pointer }

    BrowseTones { id: tones }

    // The bars grow in one after another, 0.15 s after the card is made.
    Component {
        id: grow
        SequentialAnimation {
            running: true
            PauseAnimation { duration: 150 }
            NumberAnimation {
                target: chart
                property: "drawn"
                to: 1
                duration: chart.duration
            }
        }
    }
    Component.onCompleted: {
        if (growing)
            grow.createObject(bars)
    }

    // The bars, each in an equal share of the width 4 apart, 18 below the title; over each share
    // a button with the bar's label and percent under the bar, whose press the bar follows.
    BarChart {
        id: chart
        y: 18
        width: parent.width
        height: 150
        barWidth: 26
        spacing: 4
        trackColor: Colors.raised
        drawn: bars.growing ? 0 : 1
        bars: bars.rungList.map(rung => ({ height: rung.height, start: rung.startHeight, color: tones.color(rung.tone) }))
    }

    Item {
        id: rungs
        readonly property real share: (width - 4 * (rungRepeater.count - 1)) / Math.max(1, rungRepeater.count)
        y: 18
        width: parent.width

        Repeater {
            id: rungRepeater
            model: bars.rungList

            // The bar area 150 high, the label in a box 28 high, the percent; 8 apart.
            Pressable {
                id: rung
                objectName: "rung"
                required property var modelData
                required property int index

                x: Math.ceil(index * (rungs.share + 4))
                width: rungs.share
                implicitHeight: percent.y + percent.implicitHeight
                text: modelData.label
                // Read with the percent it shows under the bar.
                Accessible.name: modelData.label + " " + modelData.percent
                help: modelData.help
                pressScale: 0.94
                ringRadius: 8
                focusPolicy: Qt.NoFocus   // the grid's one stop takes the keyboard for the cards
                onClicked: bars.analyse(modelData.market)
                onScaleChanged: chart.scaleBar(index, scale, Qt.point(x + width / 2, height / 2))

                Text {
                    y: 150 + 8
                    width: parent.width
                    height: 28
                    verticalAlignment: Text.AlignTop
                    horizontalAlignment: Text.AlignHCenter
                    text: rung.modelData.label
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    font.family: Typo.family
                    font.pixelSize: 11
                    color: Colors.muted
                }
                Text {
                    id: percent
                    x: Math.round((parent.width - width) / 2)
                    y: 150 + 8 + 28 + 8
                    text: rung.modelData.percent
                    textFormat: Text.PlainText
                    font.family: Typo.figures
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                    color: Colors.text
                }
            }
        }
    }

    // The first bar's price, 10 above the top of its bar, fading in as the bar grows; one badge a
    // card, carried by the first bar's button so that it shrinks with it when pressed.
    Rectangle {
        id: badge
        objectName: "badge"
        readonly property Item first: rungRepeater.count > 0 ? rungRepeater.itemAt(0) as Item : null

        parent: first
        visible: first !== null
        x: first ? (first.width - width) / 2 : 0
        y: chart.leadTop - 10 - height
        width: badgeText.implicitWidth + 14
        height: badgeText.implicitHeight + 8
        radius: 6
        color: Colors.paper
        opacity: chart.leadShown

        Text {
            id: badgeText
            anchors.centerIn: parent
            text: bars.card.badge
            textFormat: Text.PlainText
            font.family: Typo.family
            font.pixelSize: 12
            font.weight: Font.DemiBold
            color: Colors.ink
        }
    }

    ExploreCardFooter {
        anchors.bottom: parent.bottom
        width: parent.width
        markets: bars.card.markets
        game: bars.card.game
        meta: bars.card.meta
        change: bars.card.change
        changeLabel: bars.card.changeLabel
    }
}
