import QtQuick
import QtQuick.Layouts
import Ondrika.Design

// One group of a settings tab: its caption above a panel whose rows stand one under the other,
// each as wide as the panel. The rows sit in a plain column rather than a layout: their wrapped
// texts take their height from the width they are given, which nested layouts would keep
// re-asking.
ColumnLayout {
    id: section

    property string title
    default property alias rows: body.data

    Layout.fillWidth: true
    spacing: 8

    SectionLabel {
        Layout.fillWidth: true
        visible: section.title !== ""
        text: section.title
    }
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: body.implicitHeight + 28
        radius: 14
        color: Colors.surface
        border.width: 1
        border.color: Colors.stroke

        Column {
            id: body
            x: 16
            y: 14
            width: parent.width - 32
            spacing: 12
            onChildrenChanged: {
                for (let i = 0; i < children.length; ++i)
                    children[i].width = Qt.binding(() => body.width)
            }
        }
    }
}
