import QtQuick
import Ondrika.Design

// One reason of a bet call: a coloured symbol beside its text.
Item {
    id: bullet

    required property string text
    required property string icon
    property color tint: Colors.positive

    implicitHeight: Math.max(label.contentHeight, symbol.implicitHeight + 2)

    Icon {
        id: symbol
        y: 2
        name: bullet.icon
        size: 12
        color: bullet.tint
    }
    ReadText {
        id: label
        x: symbol.implicitWidth + 8
        width: bullet.width - x
        text: bullet.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Typo.small
        color: Colors.text
    }
}
