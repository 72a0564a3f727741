import QtQuick
import Ondrika.Design
import Ondrika.Pieces

// The tag of a sports market or event: LIVE while any of its games is being played, ENDED once
// one is over, GAME DAY for a Kalshi game played today in New York; none otherwise (no space
// taken). It follows the clock: checked again every minute, an upcoming game turns LIVE.
Rectangle {
    id: tag

    required property var markets
    property string label: PieceRules.gameTag(markets)

    visible: label !== ""
    implicitWidth: visible ? caption.implicitWidth + 14 : 0
    implicitHeight: visible ? caption.implicitHeight + 6 : 0
    radius: height / 2
    color: label === "LIVE" ? Colors.negative : label === "ENDED" ? Colors.raised : Colors.caution
    Accessible.role: Accessible.StaticText
    Accessible.ignored: !visible || opacity === 0
    Accessible.name: label
    Accessible.description: PieceRules.gameTagHelp(label)

    Timer {
        interval: 60000
        repeat: true
        running: tag.Window.window !== null
        onTriggered: tag.label = Qt.binding(() => PieceRules.gameTag(tag.markets))
    }

    Text {
        id: caption
        anchors.centerIn: parent
        text: tag.label
        textFormat: Text.PlainText
        font.family: Typo.family
        font.pixelSize: 11
        font.weight: Font.Bold
        font.letterSpacing: 0.6
        color: tag.label === "ENDED" ? Colors.muted : Colors.ink
    }

    HoverHandler {
        id: pointer
    }
    // Made only under the pointer: most cards' tags are hidden.
    Loader {
        active: pointer.hovered && tag.visible
        sourceComponent: HelpTip {
            parent: tag
            visible: true
            tip: PieceRules.gameTagHelp(tag.label)
        }
    }
}
