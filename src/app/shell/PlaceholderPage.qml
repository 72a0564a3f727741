import QtQuick
import Ondrika.Design

// A screen still to be built: its name and a plain line, centred.
Item {
    id: page

    property string title
    property string detail: "This screen is on its way."

    Column {
        anchors.centerIn: parent
        width: Math.min(page.width - 48, 520)
        spacing: 8

        ReadText {
            objectName: "placeholderTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: page.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
            font.family: Typo.family
            font.pixelSize: 22
            font.weight: Font.DemiBold
            color: Colors.text
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: page.detail
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Typo.small
            color: Colors.muted
        }
    }
}
