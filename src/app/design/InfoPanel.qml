import QtQuick
import QtQuick.Layouts
import Ondrika.Design

// A titled dark panel around the screen's content: the title, an optional count raised beside
// it (`count` below 0 shows none) and an optional `trailing` item at the right of the title line.
Rectangle {
    id: panel

    required property string title
    property int count: -1
    property Item trailing
    // The gap between the panel's own items (Spacing's tokens); none unless the screen asks.
    property alias spacing: body.spacing
    default property alias content: body.data

    implicitWidth: stack.implicitWidth + 44
    implicitHeight: stack.implicitHeight + 44
    Layout.fillWidth: true
    radius: 28
    color: Colors.surface

    onTrailingChanged: if (trailing) trailing.parent = trailingSlot

    ColumnLayout {
        id: stack
        x: 22
        y: 22
        width: panel.width - 44
        spacing: 16

        RowLayout {
            Layout.fillWidth: true
            spacing: 6

            // The title and its count are read as one heading: alone, the count is a bare number.
            Row {
                Layout.alignment: Qt.AlignTop
                spacing: 6
                Accessible.role: Accessible.Heading
                Accessible.name: panel.count >= 0 ? panel.title + ", " + panel.count : panel.title
                Accessible.ignored: !visible || opacity === 0

                Text {
                    id: titleText
                    Accessible.ignored: true
                    text: panel.title
                    textFormat: Text.PlainText
                    font.family: Typo.family
                    font.pixelSize: 17
                    font.weight: Font.Medium
                    color: Colors.text
                }
                Text {
                    objectName: "count"
                    Accessible.ignored: true
                    visible: panel.count >= 0
                    text: String(panel.count)
                    textFormat: Text.PlainText
                    font.family: Typo.figures
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                    color: Colors.muted
                }
            }
            Item { Layout.fillWidth: true }
            Item {
                id: trailingSlot
                implicitWidth: panel.trailing ? panel.trailing.implicitWidth : 0
                implicitHeight: panel.trailing ? panel.trailing.implicitHeight : 0
            }
        }
        ColumnLayout {
            id: body
            Layout.fillWidth: true
            spacing: 0
        }
    }
}
