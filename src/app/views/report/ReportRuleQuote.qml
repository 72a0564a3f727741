import QtQuick
import Ondrika.Design

// A quoted rule sentence beside a bar in its colour, with the reason it matters below it.
Item {
    id: block

    required property string quote
    property string why
    property color tint: Colors.muted

    implicitHeight: lines.implicitHeight

    Rectangle {
        width: 2
        height: parent.height
        radius: 1
        color: block.tint
    }
    Column {
        id: lines
        x: 10
        width: block.width - 10
        spacing: 4

        ReadText {
            width: parent.width
            text: block.quote
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: Typo.family
            font.pixelSize: Typo.small.pixelSize
            font.italic: true
            color: Colors.muted
        }
        ReadText {
            visible: block.why !== ""
            width: parent.width
            text: block.why
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Typo.small
            color: Colors.text
        }
    }
}
