import QtQuick
import QtQuick.Layouts
import Ondrika.Design
import Ondrika.Pieces

// The card of one market: its outcomes as a ring with the leader's share in the middle, the
// first four outcomes beside it with what a share of the leader costs after fees, and a footer
// with the venue, the day's trading and the timing. A tap analyses the market.
Pressable {
    id: ring

    required property var card
    // Writes the rolling figure: a fraction as a whole percent.
    required property var percentText
    signal analyse(var market)

    readonly property bool hasRing: card.hasRing
    property real drawn: 0

    text: card.title
    pressScale: 0.975
    ringRadius: 28
    implicitHeight: 372
    onClicked: analyse(card.market)

    Component.onCompleted: {
        if (Motion.reduceMotion)
            drawn = 1
        else
            drawIn.start()
    }
    SequentialAnimation {
        id: drawIn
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

    BrowseTones { id: tones }

    contentItem: ExploreCardFrame {
        market: ring.card.market
        title: ring.card.title
        hover: ring.hovered

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            RowLayout {
                Layout.topMargin: 14
                Layout.fillWidth: true
                spacing: 22

                Item {
                    objectName: "ring"
                    Layout.preferredWidth: 128
                    Layout.preferredHeight: 128

                    Canvas {
                        id: canvas
                        objectName: "ringCanvas"
                        anchors.fill: parent
                        visible: ring.hasRing
                        readonly property real drawn: ring.drawn
                        onDrawnChanged: requestPaint()
                        onPaint: {
                            const ctx = getContext("2d")
                            ctx.reset()
                            ctx.lineWidth = 16
                            ctx.lineCap = "round"
                            const segments = ring.card.segments
                            for (let i = 0; i < segments.length; ++i) {
                                const s = segments[i]
                                const from = s.start * drawn
                                const to = Math.max(s.start, s.end - 0.012) * drawn
                                if (to <= from)
                                    continue
                                ctx.beginPath()
                                ctx.strokeStyle = tones.color(s.tone)
                                ctx.arc(64, 64, 56, -Math.PI / 2 + from * 2 * Math.PI, -Math.PI / 2 + to * 2 * Math.PI, false)
                                ctx.stroke()
                            }
                        }
                    }
                    Column {
                        anchors.centerIn: parent
                        width: 96

                        RollingNumber {
                            anchors.horizontalCenter: parent.horizontalCenter
                            visible: ring.hasRing
                            value: ring.card.leadValue
                            text: ring.percentText
                            font.family: Typo.figures
                            font.pixelSize: 26
                            font.weight: Font.DemiBold
                        }
                        Text {
                            objectName: "leadFigure"
                            anchors.horizontalCenter: parent.horizontalCenter
                            visible: !ring.hasRing
                            text: ring.card.leadFigure
                            textFormat: Text.PlainText
                            font.family: Typo.figures
                            font.pixelSize: 26
                            font.weight: Font.DemiBold
                            color: Colors.text
                        }
                        Text {
                            objectName: "leadName"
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

                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignVCenter
                    spacing: 10

                    Repeater {
                        model: ring.card.outcomes

                        RowLayout {
                            required property var modelData
                            Layout.fillWidth: true
                            spacing: 8

                            Rectangle {
                                Layout.preferredWidth: 11
                                Layout.preferredHeight: 11
                                radius: 3
                                color: tones.color(parent.modelData.tone)
                            }
                            Text {
                                Layout.fillWidth: true
                                text: parent.modelData.name
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                font.family: Typo.family
                                font.pixelSize: 13
                                color: Colors.muted
                            }
                            Text {
                                Layout.leftMargin: 4
                                text: parent.modelData.percent
                                textFormat: Text.PlainText
                                font.family: Typo.figures
                                font.pixelSize: 13
                                font.weight: Font.DemiBold
                                color: Colors.text
                            }
                        }
                    }
                    Text {
                        objectName: "costLine"
                        Layout.fillWidth: true
                        Layout.topMargin: 4
                        visible: text !== ""
                        text: ring.card.costLine
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        font: Typo.caption
                        color: Colors.faint
                    }
                }
            }
            Item { Layout.fillHeight: true }
            ExploreCardFooter {
                Layout.fillWidth: true
                markets: ring.card.markets
                meta: ring.card.meta
                change: ring.card.change
            }
        }
    }
}
