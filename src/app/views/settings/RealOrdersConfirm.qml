import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Ondrika.Design

// The one confirmation before Ondrika places real orders on the user's behalf: "Cancel" or "Yes,
// use real money". The caller gives the message (with its limits) and acts on confirmed(); either
// button closes it. Escape cancels.
T.Popup {
    id: confirm

    property string message
    signal confirmed()
    signal cancelled()

    objectName: "realOrdersConfirm"
    parent: T.Overlay.overlay
    modal: true
    focus: true
    closePolicy: T.Popup.CloseOnEscape
    anchors.centerIn: parent
    width: Math.min(420, parent ? parent.width - 40 : 420)
    // The templates give a popup no size of its own: it is as tall as what it holds.
    implicitHeight: contentHeight + topPadding + bottomPadding
    padding: 22
    onClosed: if (!answered) cancelled()
    onOpened: answered = false

    property bool answered: false

    T.Overlay.modal: Rectangle {
        color: "#59000000"
    }

    background: Rectangle {
        radius: 18
        color: Colors.surface
        border.width: 1
        border.color: Colors.stroke
    }

    contentItem: ColumnLayout {
        spacing: 14

        Text {
            Layout.fillWidth: true
            text: "Place real orders?"
            textFormat: Text.PlainText
            font: Typo.bodyMedium
            color: Colors.text
            Accessible.role: Accessible.Heading
        }
        ReadText {
            objectName: "realOrdersMessage"
            Layout.fillWidth: true
            text: confirm.message
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Typo.body
            color: Colors.muted
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 10

            PillButton {
                objectName: "realOrdersCancel"
                title: "Cancel"
                onClicked: confirm.close()
            }
            PillButton {
                objectName: "realOrdersYes"
                title: "Yes, use real money"
                prominent: true
                onClicked: {
                    confirm.answered = true
                    confirm.close()
                    confirm.confirmed()
                }
            }
        }
    }
}
