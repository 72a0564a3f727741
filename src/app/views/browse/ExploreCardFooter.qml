import QtQuick
import Ondrika.Design
import Ondrika.Pieces

// The bottom line of a browse card: the game tag, the meta line, and at the right an optional
// label with the change badge; 8 apart, each centred on the line, the meta line taking the room
// the others leave, positions rounded up to whole points. A card without a game never shows a tag,
// so it builds none.
Item {
    id: footer

    required property var markets
    required property string meta
    // Whether any of the markets is a game, which may show a tag.
    property bool game: true
    property var change
    property string changeLabel

    readonly property real tagWidth: tag.item && tag.item.visible ? tag.item.width + 8 : 0
    readonly property real tagHeight: tag.item && tag.item.visible ? tag.item.height : 0

    implicitHeight: Math.max(tagHeight, metaText.implicitHeight, label.visible ? label.implicitHeight : 0,
                             badge.visible ? badge.implicitHeight : 0)

    Loader {
        id: tag
        y: Math.ceil((footer.height - height) / 2)
        active: footer.game
        sourceComponent: GameTag { markets: footer.markets }
    }
    ElidedText {
        id: metaText
        objectName: "meta"
        x: Math.ceil(footer.tagWidth)
        y: Math.ceil((footer.height - height) / 2)
        width: Math.max(0, footer.width - x - (label.visible ? label.width + 8 : 0) - (badge.visible ? badge.width + 8 : 0))
        text: footer.meta
        font: Typo.caption
        color: Colors.faint
    }
    Text {
        id: label
        x: Math.ceil(footer.width - width - (badge.visible ? badge.width + 8 : 0))
        y: Math.ceil((footer.height - height) / 2)
        width: Math.min(implicitWidth, 90)
        visible: footer.changeLabel !== ""
        text: footer.changeLabel
        // Read with the change it names ("Dana Okafor +5 pts"): the badge read alone names no one.
        Accessible.role: Accessible.StaticText
        Accessible.name: badge.visible ? text + " " + badge.label : text
        Accessible.ignored: !visible
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font: Typo.caption
        color: Colors.faint
    }
    ChangeBadge {
        id: badge
        x: footer.width - Math.ceil(width)
        y: Math.ceil((footer.height - height) / 2)
        width: implicitWidth
        height: implicitHeight
        change: footer.change
        // Read with the label beside it when there is one; out of the tree, like any badge, while hidden.
        Accessible.ignored: label.visible || !visible || opacity === 0
    }
}
