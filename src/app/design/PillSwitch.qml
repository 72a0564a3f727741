pragma ComponentBehavior: Bound
import QtQuick
import Ondrika.Design

// A capsule switch with one segment per option ({ label, value }, values distinct). The caller
// owns `selection`; a click sets it to the option's value (the same value again on the selected
// option) and the paper pill slides over to it on a quick spring. A selection that matches no
// option shows no pill. Screen readers read its options as one set, named by the caller.
Rectangle {
    id: control

    required property var options
    property var selection
    readonly property int selectedIndex: {
        for (let i = 0; i < options.length; ++i) {
            if (options[i].value === selection)
                return i
        }
        return -1
    }
    readonly property SpringCurve slide: DesignRules.spring(0.25, 1.0)

    implicitWidth: segments.implicitWidth + 8
    implicitHeight: 40
    // Its options are one set to a screen reader, apart from any other options beside it; the
    // caller names the set (`Accessible.name`).
    Accessible.role: Accessible.Grouping
    Accessible.ignored: !visible || opacity === 0
    radius: height / 2
    color: Colors.surface

    Rectangle {
        id: pill
        objectName: "pill"
        readonly property Item under: control.selectedIndex >= 0 && control.selectedIndex < choices.count ? choices.itemAt(control.selectedIndex) : null
        visible: under !== null
        x: 4 + (under ? under.x : 0)
        y: 4
        width: under ? under.width : 0
        height: 32
        radius: height / 2
        color: Colors.paper

        Behavior on x { SpringAnimation { spring: control.slide.spring; damping: control.slide.damping; epsilon: control.slide.epsilon } }
        Behavior on width { SpringAnimation { spring: control.slide.spring; damping: control.slide.damping; epsilon: control.slide.epsilon } }
    }

    Row {
        id: segments
        x: 4
        y: 4
        spacing: 2

        Repeater {
            id: choices
            model: control.options

            Option {
                id: segment
                required property var modelData
                required property int index
                selected: index === control.selectedIndex
                objectName: "option" + index
                text: modelData.label
                height: 32
                leftPadding: 14
                rightPadding: 14
                implicitWidth: implicitContentWidth + leftPadding + rightPadding
                onClicked: control.selection = modelData.value

                contentItem: Text {
                    text: segment.modelData.label
                    textFormat: Text.PlainText
                    verticalAlignment: Text.AlignVCenter
                    font.family: Typo.family
                    font.pixelSize: 13
                    font.weight: segment.selected ? Font.DemiBold : Font.Medium
                    color: segment.selected ? Colors.ink : Colors.muted
                }
            }
        }
    }
}
