import QtQuick
import QtQuick.Layouts
import Ondrika.Design

// A settings row with the kit's switch: the label across the row, the switch at its right end. It
// shows `checked` and asks for a change through toggled(); whoever owns the value decides, and the
// switch follows it again.
RowLayout {
    id: toggle

    property string label
    property bool checked
    property alias control: control
    signal toggled(bool on)

    Layout.fillWidth: true
    spacing: 0

    Toggle {
        id: control
        objectName: toggle.objectName + "Switch"
        Layout.fillWidth: true
        text: toggle.label
        font: Typo.body
        labelColor: toggle.enabled ? Colors.text : Colors.faint
        checked: toggle.checked
        onSwitched: on => toggle.toggled(on)
    }
}
