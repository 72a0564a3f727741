pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Ondrika.Design

// "Signals on trial": the news lean and the big-money flow, each with its graded count on the way
// to 50, its chip and how its error compares with the price's. It only reports.
InfoPanel {
    id: panel

    // Two {name, chip, chipFill, bar, caption} rows from the track-record presenter.
    required property var rows

    title: "Signals on trial"
    spacing: Spacing.block

    ReadText {
        Layout.fillWidth: true
        text: "Every analysis records what the news and the big money said. When the market resolves, each is scored against the market's own price. A signal that clearly beats it on 50 markets switches on and can produce real picks."
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Typo.small
        color: Colors.muted
    }
    Repeater {
        model: panel.rows
        delegate: ColumnLayout {
            required property var modelData
            objectName: "signalTrial"
            Layout.fillWidth: true
            spacing: 6
            RowLayout {
                Layout.fillWidth: true
                ReadText {
                    Layout.fillWidth: true
                    text: modelData.name
                    textFormat: Text.PlainText
                    font.family: Typo.family
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    color: Colors.text
                }
                Rectangle {
                    implicitWidth: chipText.implicitWidth + 18
                    implicitHeight: chipText.implicitHeight + 8
                    radius: height / 2
                    color: modelData.chipFill === "accent" ? Colors.accent
                         : modelData.chipFill === "pink" ? Colors.pink : Colors.paper
                    ReadText {
                        id: chipText
                        objectName: "signalChip"
                        anchors.centerIn: parent
                        text: modelData.chip
                        textFormat: Text.PlainText
                        font.family: Typo.family
                        font.pixelSize: 11
                        font.weight: Font.DemiBold
                        color: Colors.ink
                    }
                }
            }
            LimeBar {
                Layout.fillWidth: true
                p: modelData.bar
            }
            ReadText {
                visible: modelData.caption !== ""
                Layout.fillWidth: true
                text: modelData.caption
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Typo.caption
                color: Colors.faint
            }
        }
    }
}
