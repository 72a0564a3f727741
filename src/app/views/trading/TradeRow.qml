import QtQuick
import Ondrika.Design

// One line of a trading panel's quote card: the label (with the live dot while a price is known)
// at the left, the value over its note at the right.
Item {
    id: row

    property string label
    property string value
    property string note
    property bool strong: false
    property bool live: false

    implicitHeight: Math.max(title.implicitHeight, figures.implicitHeight)

    Row {
        id: title
        spacing: 6
        ReadText {
            text: row.label
            textFormat: Text.PlainText
            font: Typo.small
            color: Colors.muted
        }
        PulseDot {
            objectName: "liveDot"
            anchors.verticalCenter: parent.verticalCenter
            visible: row.live
            color: Colors.accent
            size: 6
        }
    }

    Column {
        id: figures
        anchors.right: parent.right
        spacing: 1
        Text {
            objectName: "rowValue"
            Accessible.role: Accessible.StaticText
            // A figure read alone says nothing: it is read after its label ("Shares ≈ 18.34").
            Accessible.name: row.label + " " + text
            Accessible.ignored: !visible || opacity === 0
            anchors.right: parent.right
            text: row.value
            textFormat: Text.PlainText
            font: row.strong ? Typo.number : Typo.small
            color: Colors.text
        }
        ReadText {
            anchors.right: parent.right
            visible: row.note !== ""
            text: row.note
            textFormat: Text.PlainText
            font.family: Typo.family
            font.pixelSize: 11
            color: Colors.faint
        }
    }
}
