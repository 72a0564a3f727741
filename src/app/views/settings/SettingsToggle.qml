import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Basic as C
import Ondrika.Design

// A labelled switch that shows `checked` and asks for a change through toggled(); whoever owns the
// value decides, and the switch follows it again.
RowLayout {
    id: toggle

    property string label
    property bool checked
    property alias control: control
    signal toggled(bool on)

    Layout.fillWidth: true
    spacing: 12

    Text {
        Layout.fillWidth: true
        text: toggle.label
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font: Typo.body
        color: toggle.enabled ? Colors.text : Colors.faint
    }
    C.Switch {
        id: control
        objectName: toggle.objectName + "Switch"
        checked: toggle.checked
        Accessible.name: toggle.label
        onToggled: {
            toggle.toggled(checked)
            checked = Qt.binding(() => toggle.checked)
        }
    }
}
