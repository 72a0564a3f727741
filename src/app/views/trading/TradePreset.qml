import QtQuick
import Ondrika.Design

// One preset of a trading panel's amount: a small raised capsule.
Pressable {
    id: preset

    implicitHeight: 28
    pressScale: 0.95
    background: Rectangle {
        radius: height / 2
        color: preset.highlighted ? Qt.lighter(Colors.raised, 1.15) : Colors.raised
    }
    contentItem: Text {
        text: preset.text
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font.family: Typo.family
        font.pixelSize: 12
        font.weight: Font.Medium
        color: Colors.text
    }
}
