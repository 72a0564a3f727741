import QtQuick
import QtQuick.Layouts
import Ondrika.Design

// One message strip: a dot, the message (outside text, two lines at most) and one button.
Item {
    id: banner

    property string text
    property string action
    property color tint: Colors.caution

    signal run()

    implicitWidth: row.implicitWidth + 32
    implicitHeight: row.implicitHeight + 20

    // The strip's shadow: black at 0.12, 4 below.
    Rectangle {
        anchors.fill: strip
        anchors.topMargin: 4
        anchors.bottomMargin: -4
        radius: height / 2
        color: Qt.rgba(0, 0, 0, 0.12)
    }

    Rectangle {
        id: strip
        anchors.fill: parent
        radius: height / 2
        color: Colors.raised
        border.width: 1
        border.color: Colors.stroke
    }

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
            color: banner.tint
        }
        ReadText {
            objectName: "bannerText"
            Layout.fillWidth: true
            Layout.maximumWidth: 620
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
            objectName: "bannerAction"
            Layout.alignment: Qt.AlignVCenter
            text: banner.action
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
                color: banner.tint
                opacity: button.highlighted ? 0.8 : 1
            }
        }
    }
}
