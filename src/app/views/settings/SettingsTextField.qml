import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Basic as C
import Ondrika.Design

// A labelled text field. `secret` masks what is typed; edited() tells every keystroke, submitted()
// the Return, finished() the end of an edit (Return or leaving the field).
ColumnLayout {
    id: field

    property string label
    property alias text: input.text
    property alias placeholder: input.placeholderText
    property bool secret: false
    property alias input: input
    signal edited(string text)
    signal submitted(string text)
    signal finished(string text)

    Layout.fillWidth: true
    spacing: 4

    Text {
        Layout.fillWidth: true
        text: field.label
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font: Typo.small
        color: Colors.muted
    }
    C.TextField {
        id: input
        objectName: field.objectName + "Input"
        Layout.fillWidth: true
        echoMode: field.secret ? TextInput.Password : TextInput.Normal
        inputMethodHints: field.secret ? Qt.ImhSensitiveData | Qt.ImhNoPredictiveText : Qt.ImhNone
        font: Typo.body
        color: Colors.text
        placeholderTextColor: Colors.faint
        selectByMouse: true
        Accessible.name: field.label
        Accessible.ignored: !visible || opacity === 0
        // Read by screen readers where Qt hides the name of a password field.
        property string accessibleName: field.label
        background: Rectangle {
            implicitHeight: 34
            radius: 8
            color: Colors.canvas
            border.width: 1
            border.color: input.activeFocus ? Colors.accent : Colors.stroke
        }
        onTextEdited: field.edited(text)
        onAccepted: field.submitted(text)
        onEditingFinished: field.finished(text)
    }
}
