import QtQuick
import QtQuick.Templates as T
import Ondrika.Design
import Ondrika.Shell

// The home screen until its composer is built: a heading and the question field, which takes the
// keyboard focus when the shell asks for it (New analysis).
Item {
    id: home

    required property Shell shell

    Connections {
        target: home.shell
        function onFocusComposer() { question.forceActiveFocus() }
    }

    Column {
        anchors.centerIn: parent
        width: Math.min(home.width - 48, 640)
        spacing: 18

        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "What do you want to know?"
            textFormat: Text.PlainText
            font.family: Typo.family
            font.pixelSize: 28
            font.weight: Font.DemiBold
            color: Colors.text
        }

        T.TextField {
            id: question
            objectName: "questionField"
            width: parent.width
            implicitHeight: 48
            leftPadding: 20
            rightPadding: 20
            verticalAlignment: TextInput.AlignVCenter
            font: Typo.body
            color: Colors.text
            placeholderText: "Paste a market link or ask a question"
            placeholderTextColor: Colors.faint
            selectByMouse: true
            background: Rectangle {
                radius: height / 2
                color: Colors.surface
                border.width: 1
                border.color: question.activeFocus ? Colors.accent : Colors.stroke
            }
        }
    }
}
