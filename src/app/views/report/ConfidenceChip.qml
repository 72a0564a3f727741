import QtQuick
import Ondrika.Design
import Ondrika.State

// A bet call's confidence as three rising bars and a word on a paper capsule: low fills one bar,
// medium two, high three. Compact, the word stands alone ("High"); else "High confidence".
Rectangle {
    id: chip

    // 0 low, 1 medium, 2 high.
    property int confidence: 0
    property bool compact: false
    readonly property var texts: ReportPieces.chip(confidence, compact)

    implicitWidth: row.implicitWidth + 20
    implicitHeight: row.implicitHeight + 10
    radius: height / 2
    color: Qt.rgba(Colors.paper.r, Colors.paper.g, Colors.paper.b, 0.9)
    Accessible.role: Accessible.StaticText
    Accessible.name: texts.text

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 5

        Row {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Repeater {
                model: 3
                delegate: Rectangle {
                    required property int index
                    objectName: "chipBar"
                    anchors.bottom: parent ? parent.bottom : undefined
                    width: 4
                    height: 6 + 3 * index
                    radius: 1.5
                    color: Colors.ink
                    opacity: index <= chip.texts.level ? 1 : 0.2
                }
            }
        }
        ReadText {
            objectName: "chipText"
            anchors.verticalCenter: parent.verticalCenter
            text: chip.texts.text
            textFormat: Text.PlainText
            font.family: Typo.family
            font.pixelSize: chip.compact ? 11 : 12
            font.weight: Font.DemiBold
            color: Colors.ink
        }
    }
}
