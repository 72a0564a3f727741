import QtQuick
import Ondrika.Design

// A warning line of a trading panel: the triangle in the tint beside the sentence.
Row {
    id: line

    property string text
    property color tint: Colors.caution

    spacing: 8
    Icon {
        name: "exclamationmark.triangle.fill"
        size: 11
        color: line.tint
        y: 2
    }
    ReadText {
        objectName: "messageText"
        width: line.width - 8 - 16
        text: line.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Typo.small
        color: Colors.text
    }
}
