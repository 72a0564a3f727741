import QtQuick
import QtQuick.Layouts
import Ondrika.Design

// A titled light "paper" panel around the screen's rows: the title, an optional count on an ink
// disc (`count` below 0 shows none) and an optional `trailing` item at the right of the title line.
Rectangle {
    id: panel

    required property string title
    property int count: -1
    property Item trailing
    default property alias content: body.data

    implicitWidth: stack.implicitWidth + 36
    implicitHeight: stack.implicitHeight + 36
    Layout.fillWidth: true
    radius: 28
    color: Colors.paper

    onTrailingChanged: if (trailing) trailing.parent = trailingSlot

    ColumnLayout {
        id: stack
        x: 18
        y: 18
        width: panel.width - 36
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 10
            Layout.rightMargin: 10
            Layout.bottomMargin: 4

            // The title and its count are read as one heading: alone, the count is a bare number.
            Row {
                Accessible.role: Accessible.Heading
                Accessible.name: panel.count >= 0 ? panel.title + ", " + panel.count : panel.title
                spacing: 5

                Text {
                    id: titleText
                    Accessible.ignored: true
                    anchors.verticalCenter: parent.verticalCenter
                    text: panel.title
                    textFormat: Text.PlainText
                    font.family: Typo.family
                    font.pixelSize: 16
                    font.weight: Font.Medium
                    color: Colors.ink
                }
                Rectangle {
                    objectName: "count"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: panel.count >= 0
                    width: Math.max(22, countText.implicitWidth + 8)
                    height: 22
                    radius: height / 2
                    color: Colors.ink

                    Text {
                        id: countText
                        Accessible.ignored: true
                        anchors.centerIn: parent
                        text: String(panel.count)
                        textFormat: Text.PlainText
                        font.family: Typo.figures
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                        color: Colors.paper
                    }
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
