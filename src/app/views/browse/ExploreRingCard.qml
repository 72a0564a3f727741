import QtQuick
import QtQuick.Layouts
import Ondrika.Design
import Ondrika.Pieces
import Ondrika.Views

// The card of one market: its outcomes as a ring with the leader's share in the middle, the
// first four outcomes beside it with what a share of the leader costs after fees, and a footer
// with the venue, the day's trading and the timing. A tap analyses the market.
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

    text: card.title
    pressScale: 0.975
    ringRadius: 28
    implicitHeight: 372
    onClicked: analyse(card.market)

    Component.onCompleted: {
        if (Motion.reduceMotion || !drawIn)
            drawn = 1
        else
            drawing.start()
    }
    SequentialAnimation {
        id: drawing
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

                        RollingNumber {
                            anchors.horizontalCenter: parent.horizontalCenter
                            visible: ring.hasRing && ring.drawIn
                            value: ring.card.leadValue
                            text: ring.percentText
                            font.family: Typo.figures
                            font.pixelSize: 26
                            font.weight: Font.DemiBold
                        }
                        Text {
                            objectName: "leadFigure"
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
