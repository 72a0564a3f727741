import QtQuick
import Ondrika.Design

// The practice / real money switch of a trading panel: two capsules sharing the width.
Row {
    id: modes

    property bool real: false
    signal chose(bool real)

    spacing: 6
    // One set of options to a screen reader, apart from the panel's other choices.
    Accessible.role: Accessible.Grouping
    Accessible.name: "Trading mode"

    Repeater {
        model: [{ title: "Practice", icon: "graduationcap", real: false },
                { title: "Real money", icon: "dollarsign.circle", real: true }]

        Option {
            id: half
            required property var modelData
            selected: modelData.real === modes.real
            objectName: modelData.real ? "realMode" : "practiceMode"
            width: (modes.width - modes.spacing) / 2
            height: 34
            text: modelData.title
            pressScale: 0.97
            onClicked: modes.chose(modelData.real)

            background: Rectangle {
                radius: height / 2
                color: half.selected ? Colors.accent : Colors.raised
                opacity: half.enabled ? 1 : 0.5
            }
            contentItem: Item {
                Row {
                    anchors.centerIn: parent
                    spacing: 6
                    Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: half.modelData.icon
                        size: 13
                        color: half.selected ? Colors.onAccent : Colors.text
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: half.modelData.title
                        textFormat: Text.PlainText
                        font.family: Typo.family
                        font.pixelSize: 13
                        font.weight: Font.Medium
                        color: half.selected ? Colors.onAccent : Colors.text
                    }
                }
            }
        }
    }
}
