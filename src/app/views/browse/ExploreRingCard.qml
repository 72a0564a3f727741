import QtQuick
import Ondrika.Design
import Ondrika.Pieces
import Ondrika.Views

// The card of one market: its outcomes as a ring with the leader's share in the middle, the
// first four outcomes beside it with what a share of the leader costs after fees, and a footer
// with the venue, the day's trading and the timing. A tap analyses the market. What moves (the
// ring drawing in, the figure counting up) is built only on a card that draws in.
Pressable {
    id: ring

    required property var card
    // Writes the rolling figure: a fraction as a whole percent.
    required property var percentText
    // Draws the ring in and counts the figure up; otherwise both show at once.
    property bool drawIn: true
    signal analyse(var market)

    readonly property bool hasRing: card.hasRing
    property real drawn: 0
    // The height of the row of the ring and the outcomes.
    readonly property real rowHeight: Math.max(128, outcomes.height)

    // A screen reader reads nothing of the card but its name: the lead, the other outcomes shown, the
    // lead's cost and the footer with its change too.
    text: card.spoken
    pressScale: 0.975
    ringRadius: 28
    implicitHeight: 372
    onClicked: analyse(card.market)

    Component.onCompleted: {
        if (Motion.reduceMotion || !drawIn)
            drawn = 1
        else
            drawing.createObject(ring)
    }
    Component {
        id: drawing
        SequentialAnimation {
            running: true
            PauseAnimation { duration: 100 }
            NumberAnimation {
                target: ring
                property: "drawn"
                to: 1
                duration: Motion.draw.duration
                easing.type: Easing.Bezier
                easing.bezierCurve: Motion.draw.bezierCurve
            }
        }
    }

    BrowseTones { id: tones }

    contentItem: ExploreCardFrame {
        market: ring.card.market
        title: ring.card.title
        hover: ring.hovered

        // The ring and the outcomes in a row 14 below the title, each centred on the row's
        // height; the footer on the body's bottom.
        Item {
            objectName: "ring"
            y: 14 + Math.ceil((ring.rowHeight - 128) / 2)
            width: 128
            height: 128

            RingChart {
                objectName: "ringCanvas"
                anchors.fill: parent
                visible: ring.hasRing
                lineWidth: 16
                drawn: ring.drawn
                segments: ring.card.segments.map(s => ({ start: s.start, end: s.end, color: tones.color(s.tone) }))
            }
            Column {
                anchors.centerIn: parent
                width: 96

                Loader {
                    anchors.horizontalCenter: parent.horizontalCenter
                    active: ring.hasRing && ring.drawIn
                    visible: active
                    sourceComponent: RollingNumber {
                        value: ring.card.leadValue
                        text: ring.percentText
                        font.family: Typo.figures
                        font.pixelSize: 26
                        font.weight: Font.DemiBold
                    }
                }
                Text {
                    objectName: "leadFigure"
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: !ring.hasRing || !ring.drawIn
                    text: ring.card.leadFigure
                    textFormat: Text.PlainText
                    font.family: Typo.figures
                    font.pixelSize: 26
                    font.weight: Font.DemiBold
                    color: Colors.text
                }
                Text {
                    objectName: "leadName"
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: ring.card.leadName
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font: Typo.caption
                    color: Colors.muted
                }
            }
        }

        // The first four outcomes 10 apart, then the cost line 14 below them. Positions are
        // rounded up to whole points, as the grid's other pieces are.
        Item {
            id: outcomes
            // The first line as the repeater adds it: a card built between frames has its
            // lines added one by one.
            property Item firstLine: null
            readonly property real lineHeight: firstLine ? firstLine.height : 0
            readonly property real linesHeight: lines.count * (lineHeight + 10)

            x: 128 + 22
            y: 14 + Math.ceil((ring.rowHeight - height) / 2)
            width: parent.width - x
            height: costLine.visible ? linesHeight + 4 + costLine.height : Math.max(0, linesHeight - 10)

            Repeater {
                id: lines
                model: ring.card.outcomes
                onItemAdded: (index, item) => {
                    if (index === 0)
                        outcomes.firstLine = item
                }
                onItemRemoved: (index, item) => {
                    if (item === outcomes.firstLine)
                        outcomes.firstLine = null
                }

                // A swatch, the name taking the room left and the percent at the right, 8 apart
                // (12 before the percent), each centred on the line.
                Item {
                    id: line
                    required property var modelData
                    required property int index
                    y: Math.ceil(index * (height + 10))
                    width: outcomes.width
                    height: Math.max(11, name.implicitHeight, percent.implicitHeight)

                    Rectangle {
                        y: Math.ceil((line.height - height) / 2)
                        width: 11
                        height: 11
                        radius: 3
                        color: tones.color(line.modelData.tone)
                    }
                    Text {
                        id: name
                        x: 11 + 8
                        y: Math.ceil((line.height - height) / 2)
                        width: Math.max(0, percent.x - 8 - 4 - x)
                        text: line.modelData.name
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.family: Typo.family
                        font.pixelSize: 13
                        color: Colors.muted
                    }
                    Text {
                        id: percent
                        x: line.width - Math.ceil(width)
                        y: Math.ceil((line.height - height) / 2)
                        text: line.modelData.percent
                        textFormat: Text.PlainText
                        font.family: Typo.figures
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                        color: Colors.text
                    }
                }
            }
            // Room for two lines whether the cost wraps or not, so the outcomes of a row of cards
            // stand at one height.
            Text {
                id: costLine
                objectName: "costLine"
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                y: Math.ceil(outcomes.linesHeight + 4)
                width: outcomes.width
                height: 2 * implicitHeight / Math.max(1, lineCount)
                visible: text !== ""
                text: ring.card.costLine
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                font: Typo.caption
                color: Colors.faint
            }
        }

        ExploreCardFooter {
            anchors.bottom: parent.bottom
            width: parent.width
            markets: ring.card.markets
            game: ring.card.game
            meta: ring.card.meta
            change: ring.card.change
        }
    }
}
