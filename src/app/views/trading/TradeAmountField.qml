import QtQuick
import QtQuick.Templates as T
import Ondrika.Design

// The big amount field of a trading panel on a raised box, with an optional leading "$" and a
// trailing unit. Return in it is `accepted`.
Rectangle {
    id: box

    property alias text: field.text
    property string prefix
    property string unit
    readonly property alias field: field
    signal edited(string text)
    signal accepted()

    implicitHeight: field.implicitHeight + 12
    radius: 12
    color: Colors.raised

    Row {
        x: 14
        width: parent.width - 28
        height: parent.height
        spacing: 6
        ReadText {
            anchors.verticalCenter: parent.verticalCenter
            visible: box.prefix !== ""
            text: box.prefix
            textFormat: Text.PlainText
            font.family: Typo.family
            font.pixelSize: 26
            font.weight: Font.Light
            color: Colors.muted
        }
        T.TextField {
            id: field
            objectName: "amountField"
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - (box.prefix !== "" ? 26 : 0) - (box.unit !== "" ? unitText.implicitWidth + 6 : 0) - 6
            implicitHeight: 44
            verticalAlignment: TextInput.AlignVCenter
            font.family: Typo.figures
            font.pixelSize: 30
            font.weight: Font.Light
            color: Colors.text
            placeholderText: "0"
            placeholderTextColor: Colors.faint
            selectByMouse: true
            Accessible.name: box.unit !== "" ? "Amount in " + box.unit : "Amount in dollars"
            Accessible.ignored: !visible || opacity === 0
            onTextEdited: box.edited(text)
            onAccepted: box.accepted()
        }
        ReadText {
            id: unitText
            anchors.verticalCenter: parent.verticalCenter
            visible: box.unit !== ""
            text: box.unit
            textFormat: Text.PlainText
            font: Typo.small
            color: Colors.muted
        }
    }
}
