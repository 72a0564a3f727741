import QtQuick
import QtQuick.Templates as T
import Ondrika.Design

// The kit's tooltip: `tip` under its parent item, centred on it, kept 6 pixels inside the window
// (moved in from an edge, and wrapped when wider than 320). Make it visible while it may show.
T.ToolTip {
    id: helpTip

    property string tip

    delay: 700
    text: helpTip.tip
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height + 6 : 0
    margins: 6
    implicitWidth: Math.min(implicitContentWidth + leftPadding + rightPadding, 320)
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    padding: 6
    contentItem: Text {
        text: helpTip.tip
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Typo.caption
        color: Colors.text
    }
    background: Rectangle {
        radius: 6
        color: Colors.raised
        border.color: Colors.stroke
    }
}
