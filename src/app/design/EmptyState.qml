import QtQuick
import QtQuick.Layouts
import Ondrika.Design

// What a screen shows in place of an empty list: a symbol and a sentence, centred on a dark card
// 50 above and below; a long sentence wraps onto centred lines and the card grows with it.
Rectangle {
    id: empty

    required property string icon
    required property string text

    implicitWidth: stack.implicitWidth
    implicitHeight: stack.implicitHeight + 100
    radius: 28
    color: Colors.surface

    ColumnLayout {
        id: stack
        y: 50
        width: empty.width
        spacing: 12

        Icon {
            Layout.alignment: Qt.AlignHCenter
            name: empty.icon
            size: 26
            font.weight: Font.Light
            color: Colors.faint
        }
        ReadText {
            Layout.fillWidth: true
            text: empty.text
            textFormat: Text.PlainText
            font: Typo.body
            color: Colors.muted
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }
    }
}
