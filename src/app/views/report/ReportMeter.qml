import QtQuick
import Ondrika.Design
import Ondrika.State

// One typed reading of the AI: its question, a bar of one capsule per option as wide as the
// option's probability, and the winning option with how sure the AI is. `meter` is the
// presenter's map (title, options with label, probability, tint and opacity, muted, verdict).
Item {
    id: meterRow

    required property var meter
    required property ReportPresenter presenter

    readonly property real barWidth: Math.max(0, width - 190 - 150 - 28)
    readonly property var widths: presenter.meterWidths(meter.options.map(o => o.probability), barWidth)

    implicitHeight: Math.max(title.implicitHeight, verdict.implicitHeight)

    ReportTintMap { id: tints }

    ReadText {
        id: title
        width: 190
        text: meterRow.meter.title
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Typo.small
        color: Colors.muted
    }
    Row {
        objectName: "meterBar"
        x: 190 + 14
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2

        Repeater {
            model: meterRow.meter.options

            Rectangle {
                required property var modelData
                required property int index
                width: meterRow.widths[index] || 3
                height: 6
                radius: 3
                color: tints.color(modelData.tint)
                opacity: modelData.opacity
            }
        }
    }
    ReadText {
        id: verdict
        objectName: "meterVerdict"
        anchors.right: parent.right
        width: 150
        horizontalAlignment: Text.AlignRight
        text: meterRow.meter.verdict
        textFormat: Text.PlainText
        font.family: Typo.family
        font.pixelSize: 12
        font.weight: Font.Medium
        color: meterRow.meter.muted ? Colors.muted : Colors.text
    }
}
