import QtQuick
import QtQuick.Layouts
import Ondrika.Design

// A line of explanation under a control (caption, muted); `tint` colours a result or a warning,
// and `symbol` puts a symbol before it. Its height follows the width it is given, so it wraps
// without asking the layout around it for a width.
Item {
    id: help

    property string text
    property color tint: Colors.muted
    property string symbol

    Layout.fillWidth: true
    implicitHeight: label.implicitHeight
    visible: text !== ""

    Icon {
        y: 1
        visible: help.symbol !== ""
        name: help.symbol
        size: 11
        color: help.tint
    }
    ReadText {
        id: label
        x: help.symbol !== "" ? 18 : 0
        width: help.width - x
        text: help.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Typo.caption
        color: help.tint
    }
}
