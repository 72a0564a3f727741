import QtQuick
import Ondrika.Design

// The report's plain text button: a symbol and a title in muted type, without button chrome.
Pressable {
    id: toggle

    property string title
    property string symbol

    text: title
    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight + 4
    ringRadius: 6

    contentItem: Row {
        id: row
        spacing: 5

        Icon {
            anchors.verticalCenter: parent.verticalCenter
            name: toggle.symbol
            size: 12.5
            color: toggle.highlighted ? Colors.text : Colors.muted
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: toggle.title
            textFormat: Text.PlainText
            font.family: Typo.family
            font.pixelSize: 13
            font.weight: Font.Medium
            color: toggle.highlighted ? Colors.text : Colors.muted
        }
    }
}
