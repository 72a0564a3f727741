pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Ondrika.Design
import Ondrika.Pieces

// The card of an event: up to five of its markets as bars that grow in one after another, the
// first with its price above it, and a footer with the venue, the number of outcomes, the timing
// and the leading market's change. A tap on a bar analyses that bar's market.
ExploreCardFrame {
    id: bars

    required property var card
    // Grows the bars in; otherwise they stand at full height at once.
    property bool drawIn: true
    signal analyse(var market)

    property bool grown: false

    market: card.market
    title: card.title
    hover: pointer.hovered

    HoverHandler { id: pointer }

    Component.onCompleted: grown = true

    BrowseTones { id: tones }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.topMargin: 18
            Layout.fillWidth: true
            spacing: 4

            Repeater {
                model: bars.card.rungs

                Pressable {
                    id: rung
                    objectName: "rung"
                    implicitWidth: implicitContentWidth + leftPadding + rightPadding
                    implicitHeight: implicitContentHeight + topPadding + bottomPadding
                    required property var modelData
                    required property int index

                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    Layout.alignment: Qt.AlignBottom
                    text: modelData.label
                    help: modelData.help
                    pressScale: 0.94
                    ringRadius: 8
                    onClicked: bars.analyse(modelData.market)

                    contentItem: ColumnLayout {
                        spacing: 8

                        Item {
                            Layout.fillWidth: true
                            Layout.preferredHeight: 150

                            Rectangle {
                                anchors.horizontalCenter: parent.horizontalCenter
                                anchors.bottom: parent.bottom
                                width: 26
                                height: 150
                                radius: 13
                                color: Colors.raised
                            }
                            Rectangle {
                                id: fill
                                objectName: "bar"
                                anchors.horizontalCenter: parent.horizontalCenter
                                anchors.bottom: parent.bottom
                                width: 26
                                height: bars.grown ? rung.modelData.height : rung.modelData.startHeight
                                radius: 13
                                color: tones.color(rung.modelData.tone)
                                Behavior on height {
                                    enabled: !Motion.reduceMotion && bars.drawIn
                                    SequentialAnimation {
                                        PauseAnimation { duration: 150 + 60 * rung.index }
                                        NumberAnimation {
                                            duration: Motion.draw.duration
                                            easing.type: Easing.Bezier
                                            easing.bezierCurve: Motion.draw.bezierCurve
                                        }
                                    }
                                }
                            }
                            Rectangle {
                                objectName: "badge"
                                visible: rung.index === 0
                                anchors.horizontalCenter: parent.horizontalCenter
                                y: parent.height - fill.height - 10 - height
                                width: badgeText.implicitWidth + 14
                                height: badgeText.implicitHeight + 8
                                radius: 6
                                color: Colors.paper
                                opacity: bars.grown ? 1 : 0
                                Behavior on opacity {
                                    enabled: !Motion.reduceMotion && bars.drawIn
                                    SequentialAnimation {
                                        PauseAnimation { duration: 150 }
                                        NumberAnimation { duration: Motion.draw.duration }
                                    }
                                }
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
                        }
                        Text {
                            Layout.fillWidth: true
                            Layout.preferredHeight: 28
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
                            Layout.alignment: Qt.AlignHCenter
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
        Item { Layout.fillHeight: true }
        ExploreCardFooter {
            Layout.fillWidth: true
            markets: bars.card.markets
            meta: bars.card.meta
            change: bars.card.change
            changeLabel: bars.card.changeLabel
        }
    }
}
