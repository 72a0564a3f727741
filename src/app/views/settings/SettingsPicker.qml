import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Basic as C
import Ondrika.Design

// A labelled choice among texts; `current` is shown, chosen() asks for another.
RowLayout {
    id: picker

    property string label
    property var options: []
    property int current: -1
    property alias box: box
    signal chosen(int index)

    Layout.fillWidth: true
    spacing: 12

    Text {
        Layout.preferredWidth: Math.min(implicitWidth, 240)
        text: picker.label
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font: Typo.body
        color: Colors.text
    }
    C.ComboBox {
        id: box
        objectName: picker.objectName + "Box"
        Layout.fillWidth: true
        model: picker.options
        currentIndex: picker.current
        font: Typo.body
        Accessible.name: picker.label
        Accessible.ignored: !visible || opacity === 0
        background: Rectangle {
            implicitHeight: 34
            radius: 8
            color: Colors.canvas
            border.width: 1
            border.color: box.activeFocus ? Colors.accent : Colors.stroke
        }
        contentItem: Text {
            leftPadding: 10
            rightPadding: box.indicator ? box.indicator.width : 0
            text: box.displayText
            textFormat: Text.PlainText
            font: Typo.body
            color: Colors.text
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }
        onActivated: index => {
            picker.chosen(index)
            currentIndex = Qt.binding(() => picker.current)
        }
    }
}
