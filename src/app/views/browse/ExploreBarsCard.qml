pragma ComponentBehavior: Bound
import QtQuick
import Ondrika.Design
import Ondrika.Pieces

// The card of an event: up to five of its markets as bars that grow in one after another, the
// first with its price above it, and a footer with the venue, the number of outcomes, the timing
// and the leading market's change. A tap on a bar analyses that bar's market. The bars' growing
// is built only on a card that draws in; elsewhere they stand at full height from the start.
ExploreCardFrame {
    id: bars

    required property var card
    // Grows the bars in; otherwise they stand at full height at once.
    property bool drawIn: true
    signal analyse(var market)

    // Whether the bars grow in: each bar's and the badge's share of the way up runs 0 to 1.
    readonly property bool growing: drawIn && !Motion.reduceMotion

    market: card.market
    title: card.title
    hover: pointer.hovered

    HoverHandler { id: pointer }

    BrowseTones { id: tones }

    // One bar's growth (delayed 0.15 s and 0.06 s more a bar) and the badge's fade-in.
    Component {
        id: grow
        SequentialAnimation {
            id: growth
            required property QtObject subject
            required property string field
            required property int delay
            required property bool eased
            running: true
            PauseAnimation { duration: growth.delay }
            NumberAnimation {
                target: growth.subject
                property: growth.field
                to: 1
                duration: Motion.draw.duration
                easing.type: growth.eased ? Easing.Bezier : Easing.Linear
                easing.bezierCurve: Motion.draw.bezierCurve
            }
        }
    }
    Component.onCompleted: {
        if (growing)
            grow.createObject(badge, { subject: badge, field: "shown", delay: 150, eased: false })
    }

    // The bars side by side, 4 apart, each an equal share of the width, 18 below the title; each
    // bar's place rounded up to a whole point.
    Item {
        id: rungs
        readonly property real share: (width - 4 * (rungRepeater.count - 1)) / Math.max(1, rungRepeater.count)
        y: 18
        width: parent.width

        Repeater {
            id: rungRepeater
            model: bars.card.rungs

            Pressable {
                id: rung
                objectName: "rung"
                required property var modelData
                required property int index
                // The share of the way from the bar's first height to its full one.
                property real grown: bars.growing ? 0 : 1
                readonly property real barHeight: modelData.startHeight + (modelData.height - modelData.startHeight) * grown

                x: Math.ceil(index * (rungs.share + 4))
                width: rungs.share
                implicitHeight: implicitContentHeight + topPadding + bottomPadding
                text: modelData.label
                help: modelData.help
                pressScale: 0.94
                ringRadius: 8
                focusPolicy: Qt.NoFocus   // the grid's one stop takes the keyboard for the cards
                onClicked: bars.analyse(modelData.market)

                Component.onCompleted: {
                    if (bars.growing)
                        grow.createObject(rung, { subject: rung, field: "grown", delay: 150 + 60 * index, eased: true })
                }

                // A bar area 150 high, the bars standing on its bottom; the label in a box 28
                // high; the percent; 8 apart.
                contentItem: Column {
                    spacing: 8

                    Item {
                        width: parent.width
                        height: 150

                        Rectangle {
                            anchors.horizontalCenter: parent.horizontalCenter
                            anchors.bottom: parent.bottom
                            width: 26
                            height: 150
                            radius: 13
                            color: Colors.raised
                        }
                        Rectangle {
                            objectName: "bar"
                            anchors.horizontalCenter: parent.horizontalCenter
                            anchors.bottom: parent.bottom
                            width: 26
                            height: rung.barHeight
                            radius: 13
                            color: tones.color(rung.modelData.tone)
                        }
                    }
                    Text {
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
                        x: Math.round((parent.width - width) / 2)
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
    }

    // The first bar's price, 10 above the top of its bar; one badge a card, carried by the first
    // bar so that it shrinks with it when pressed.
    Rectangle {
        id: badge
        objectName: "badge"
        readonly property Item first: rungRepeater.count > 0 ? rungRepeater.itemAt(0) as Item : null
        property real shown: bars.growing ? 0 : 1

        parent: first
        visible: first !== null
        x: first ? (first.width - width) / 2 : 0
        y: first ? first.topPadding + 150 - first.barHeight - 10 - height : 0
        width: badgeText.implicitWidth + 14
        height: badgeText.implicitHeight + 8
        radius: 6
        color: Colors.paper
        opacity: shown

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
