import QtQuick
import Ondrika.Design
import Ondrika.Pieces

// A price move in points on a capsule: "+9 pts" on lime for a rise, "−3 pts" on pink for a fall.
// `change` is a fraction (0.01 is a point); absent or under half a point there is no badge and it
// takes no space.
Rectangle {
    id: badge

    property var change
    readonly property string label: PieceRules.badgeText(change)

    visible: label !== ""
    implicitWidth: visible ? caption.implicitWidth + 16 : 0
    implicitHeight: visible ? caption.implicitHeight + 8 : 0
    radius: height / 2
    color: PieceRules.badgeRise(change) ? Colors.accent : Colors.pink
    Accessible.role: Accessible.StaticText
    Accessible.name: label
    Accessible.ignored: !visible || opacity === 0

    Text {
        id: caption
        anchors.centerIn: parent
        text: badge.label
        textFormat: Text.PlainText
        font.family: Typo.family
        font.pixelSize: 11
        font.weight: Font.DemiBold
        color: Colors.ink
    }
}
