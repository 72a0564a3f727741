import QtQuick
import QtQuick.Layouts
import Ondrika.Design

// The strip that says the picks are old, with a Refresh button that is off while a pass runs.
Rectangle {
    id: banner

    property string text
    property bool busy: false
    signal run()

    Layout.fillWidth: true
    implicitHeight: row.implicitHeight + 20
    radius: height / 2
    color: Colors.raised
    border.width: 1
    border.color: Colors.stroke

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.topMargin: 10
        anchors.bottomMargin: 10
        spacing: 12

        Rectangle {
            Layout.alignment: Qt.AlignVCenter
            implicitWidth: 7
            implicitHeight: 7
            radius: 3.5
            color: Colors.caution
        }
        ReadText {
            objectName: "staleText"
            Layout.fillWidth: true
            text: banner.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font: Typo.small
            color: Colors.text
        }
        Pressable {
            id: button
            objectName: "staleRefresh"
            Layout.alignment: Qt.AlignVCenter
            text: "Refresh"
            enabled: !banner.busy
            opacity: enabled ? 1 : 0.45
            implicitWidth: label.implicitWidth
            implicitHeight: label.implicitHeight
            onClicked: banner.run()

            Text {
                id: label
                text: button.text
                textFormat: Text.PlainText
                font.family: Typo.family
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: Colors.caution
            }
        }
    }
}
