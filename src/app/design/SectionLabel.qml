import QtQuick
import Ondrika.Design

// An upper-case section caption. The text is shown as the caller spells it, upper-cased by the
// Unicode case mapping ("straße" becomes "STRASSE").
Item {
    id: label

    property string text

    implicitWidth: caption.implicitWidth
    implicitHeight: caption.implicitHeight

    Text {
        id: caption
        Accessible.role: Accessible.Heading
        Accessible.name: label.text
        Accessible.ignored: !visible || opacity === 0
        width: label.width
        text: label.text.toUpperCase()
        textFormat: Text.PlainText
        font: Qt.font({ family: Typo.label.family, pixelSize: Typo.label.pixelSize, weight: Typo.label.weight, letterSpacing: 0.6 })
        color: Colors.faint
        elide: Text.ElideRight
    }
}
