import QtQuick
import Ondrika.Design
import Ondrika.State

// The evidence tally: one capsule per group, as wide as its share of the claims (never under 6),
// and a legend of the groups with their counts.
Column {
    id: tally

    required property var items   // label, count, tint
    required property ReportPresenter presenter
    readonly property var widths: presenter.tallyWidths(items.map(i => i.count), width)

    spacing: 8

    ReportTintMap { id: tints }

    Row {
        objectName: "tallyBar"
        spacing: 2

        Repeater {
            model: tally.items

            Rectangle {
                required property var modelData
                required property int index
                width: tally.widths[index] || 6
                height: 6
                radius: 3
                color: tints.color(modelData.tint)
                opacity: 0.85
            }
        }
    }
    Row {
        spacing: 14

        Repeater {
            model: tally.items

            Row {
                required property var modelData
                spacing: 5

                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 6
                    height: 6
                    radius: 3
                    color: tints.color(modelData.tint)
                }
                ReadText {
                    text: modelData.label + ": " + modelData.count
                    textFormat: Text.PlainText
                    font.family: Typo.figures
                    font.pixelSize: Typo.caption.pixelSize
                    color: Colors.muted
                }
            }
        }
    }
}
