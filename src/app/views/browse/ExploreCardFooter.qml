import QtQuick
import QtQuick.Layouts
import Ondrika.Design
import Ondrika.Pieces

// The bottom line of a browse card: the game tag, the meta line, and at the right an optional
// label with the change badge.
RowLayout {
    id: footer

    required property var markets
    required property string meta
    property var change
    property string changeLabel

    spacing: 8

    GameTag { markets: footer.markets }
    Text {
        objectName: "meta"
        Layout.fillWidth: true
        text: footer.meta
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font: Typo.caption
        color: Colors.faint
    }
    Text {
        visible: footer.changeLabel !== ""
        text: footer.changeLabel
        textFormat: Text.PlainText
        elide: Text.ElideRight
        Layout.maximumWidth: 90
        font: Typo.caption
        color: Colors.faint
    }
    ChangeBadge { change: footer.change }
}
