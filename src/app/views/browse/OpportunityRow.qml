pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Ondrika.Design
import Ondrika.Pieces

// One price mistake: its title and return, what it is, its legs (each starts an analysis of its
// market) and what it locks in.
Rectangle {
    id: mistake

    required property var row
    signal analyse(var market)

    objectName: "opportunityRow"
    implicitHeight: stack.implicitHeight + 28
    radius: 18
    color: Colors.raised

    BrowseTones { id: tones }

    ColumnLayout {
        id: stack
        x: 14
        y: 14
        width: mistake.width - 28
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            Text {
                Accessible.role: Accessible.Heading
                Accessible.name: text
                Layout.fillWidth: true
                text: mistake.row.title
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font.family: Typo.family
                font.pixelSize: 15
                font.weight: Font.DemiBold
                color: Colors.text
            }
            Rectangle {
                Layout.alignment: Qt.AlignTop
                implicitWidth: badge.implicitWidth + 20
                implicitHeight: badge.implicitHeight + 8
                radius: height / 2
                color: Colors.accent
                ReadText {
                    id: badge
                    objectName: "returnBadge"
                    anchors.centerIn: parent
                    text: mistake.row.badge
                    textFormat: Text.PlainText
                    font.family: Typo.family
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    color: Colors.onAccent
                }
            }
        }
        ReadText {
            Layout.fillWidth: true
            text: mistake.row.detail
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Typo.small
            color: Colors.muted
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 6

            Repeater {
                model: mistake.row.legs

                Pressable {
                    id: leg
                    objectName: "leg"
                    implicitWidth: implicitContentWidth + leftPadding + rightPadding
                    implicitHeight: implicitContentHeight + topPadding + bottomPadding
                    required property var modelData
                    Layout.fillWidth: true
                    text: modelData.badge + " " + modelData.name + ", " + modelData.venue + ", " + modelData.price
                    onClicked: mistake.analyse(modelData.market)
                    contentItem: RowLayout {
                        spacing: 8
                        Rectangle {
                            implicitWidth: side.implicitWidth + 16
                            implicitHeight: side.implicitHeight + 6
                            radius: height / 2
                            color: tones.color(leg.modelData.tone)
                            Text {
                                id: side
                                anchors.centerIn: parent
                                text: leg.modelData.badge
                                textFormat: Text.PlainText
                                font.family: Typo.family
                                font.pixelSize: 12
                                font.weight: Font.DemiBold
                                color: Colors.ink
                            }
                        }
                        ElidedText {
                            objectName: "legName"
                            // Whole points: a layout rounds a width down, which would cut a
                            // name that fits.
                            Layout.fillWidth: true
                            Layout.preferredWidth: Math.ceil(implicitWidth)
                            Layout.maximumWidth: Math.ceil(implicitWidth)
                            text: leg.modelData.name
                            font: Typo.small
                            color: Colors.text
                        }
                        Text {
                            text: leg.modelData.venue
                            textFormat: Text.PlainText
                            font: Typo.caption
                            color: Colors.faint
                        }
                        Item { Layout.fillWidth: true }
                        Text {
                            text: leg.modelData.price
                            textFormat: Text.PlainText
                            font.family: Typo.figures
                            font.pixelSize: 13
                            font.weight: Font.DemiBold
                            color: Colors.text
                        }
                    }
                }
            }
            ReadText {
                objectName: "moreLegs"
                visible: text !== ""
                text: mistake.row.moreLegs
                textFormat: Text.PlainText
                font: Typo.caption
                color: Colors.faint
            }
        }
        ReadText {
            Layout.fillWidth: true
            text: mistake.row.lockIn
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Typo.caption
            color: Colors.faint
        }
    }
}
