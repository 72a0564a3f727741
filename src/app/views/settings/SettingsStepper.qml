import QtQuick
import QtQuick.Layouts
import Ondrika.Design

// A value with its label and two steps, down and up; the owner clamps and saves each step.
RowLayout {
    id: stepper

    property string label
    signal stepped(int direction)

    Layout.fillWidth: true
    spacing: 8

    Text {
        Layout.fillWidth: true
        text: stepper.label
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font: Typo.body
        color: Colors.text
    }
    PillButton {
        objectName: stepper.objectName + "Down"
        title: "−"
        Accessible.name: "Less: " + stepper.label
        onClicked: stepper.stepped(-1)
    }
    PillButton {
        objectName: stepper.objectName + "Up"
        title: "+"
        Accessible.name: "More: " + stepper.label
        onClicked: stepper.stepped(1)
    }
}
