import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Ondrika.Design

// The one question asked before copies become real orders: "Place real orders?" with the copy
// limits in `message`. Cancel (or Escape) answers no; "Yes, use real money" answers yes. Either
// closes it. Modal over the whole window.
T.Popup {
    id: dialog

    property string message
    signal answered(bool yes)

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(440, parent ? parent.width - 48 : 440)
    modal: true
    focus: true
    padding: 24
    closePolicy: T.Popup.CloseOnEscape
    onClosed: if (!answering) answered(false)

    property bool answering: false
    function answer(yes) {
        answering = true
        close()
        answering = false
        answered(yes)
    }

    T.Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.45)
    }

    background: Rectangle {
        radius: 20
        color: Colors.raised
        border.color: Colors.stroke
    }

    contentItem: ColumnLayout {
        spacing: 14

        Text {
            objectName: "confirmTitle"
            Layout.fillWidth: true
            text: "Place real orders?"
            textFormat: Text.PlainText
            font: Typo.bodyMedium
            color: Colors.text
        }
        Text {
            objectName: "confirmMessage"
            Layout.fillWidth: true
            text: dialog.message
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Typo.small
            color: Colors.muted
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8

            PillButton {
                objectName: "confirmCancel"
                title: "Cancel"
                onClicked: dialog.answer(false)
            }
            PillButton {
                objectName: "confirmYes"
                title: "Yes, use real money"
                prominent: true
                onClicked: dialog.answer(true)
            }
        }
    }
}
