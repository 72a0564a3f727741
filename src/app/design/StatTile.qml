import QtQuick
import QtQuick.Layouts
import Ondrika.Design

// One statistic on a dark card at least 132 high: its name with an optional coloured badge, the
// figure with an optional unit, and an optional note of at most two lines. Empty texts (and a
// badge without text) take no space.
Rectangle {
    id: tile

    required property string label
    required property string value
    property string unit
    property string note
    property string badge
    property color badgeColor: Colors.accent

    implicitWidth: lines.implicitWidth + 40
    implicitHeight: Math.max(132, lines.implicitHeight + 40)
    Layout.fillWidth: true
    radius: 26
    color: Colors.surface
    // Read whole, as one line: its name and figure with its unit, its badge and its note ("Market
    // says 42%, chance of No when analysed"), not "42" on its own.
    Accessible.role: Accessible.StaticText
    Accessible.ignored: !visible || opacity === 0
    Accessible.name: [[tile.label, tile.value + tile.unit].filter(part => part !== "").join(" "), tile.badge, tile.note]
                     .filter(part => part !== "").join(", ")

    ColumnLayout {
        id: lines
        x: 20
        y: 20
        width: tile.width - 40
        spacing: 8

        RowLayout {
            Layout.fillWidth: true

            Text {
                text: tile.label
                textFormat: Text.PlainText
                font.family: Typo.family
                font.pixelSize: 14
                font.weight: Font.Medium
                color: Colors.muted
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            Rectangle {
                objectName: "badge"
                visible: tile.badge !== ""
                implicitWidth: badgeText.implicitWidth + 16
                implicitHeight: badgeText.implicitHeight + 8
                radius: height / 2
                color: tile.badgeColor

                Text {
                    id: badgeText
                    anchors.centerIn: parent
                    text: tile.badge
                    textFormat: Text.PlainText
                    font.family: Typo.family
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                    color: Colors.ink
                }
            }
        }
        Row {
            Layout.fillWidth: true
            spacing: 4

            Text {
                id: figure
                objectName: "figure"
                width: Math.min(implicitWidth, lines.width - (unitText.visible ? unitText.implicitWidth + 4 : 0))
                text: tile.value
                textFormat: Text.PlainText
                font.family: Typo.figures
                font.pixelSize: 34
                font.weight: Font.Light
                color: Colors.text
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 20
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Text {
                id: unitText
                visible: tile.unit !== ""
                // Raised 14 above the figure's baseline.
                y: figure.baselineOffset - baselineOffset - 14
                text: tile.unit
                textFormat: Text.PlainText
                font.family: Typo.family
                font.pixelSize: 15
                font.weight: Font.Light
                color: Colors.faint
            }
        }
        Text {
            visible: tile.note !== ""
            Layout.fillWidth: true
            text: tile.note
            textFormat: Text.PlainText
            font: Typo.caption
            color: Colors.faint
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
    }
}
