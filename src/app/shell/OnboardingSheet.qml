import QtQuick
import QtQuick.Templates as T
import Ondrika.Design
import Ondrika.Shell

// The first-run sheet: shown while the state asks for it; closing it lowers the flag.
T.Popup {
    id: sheet

    required property Shell shell

    objectName: "onboarding"
    parent: T.Overlay.overlay
    modal: true
    closePolicy: T.Popup.CloseOnEscape
    anchors.centerIn: parent
    width: 520
    height: 420
    padding: 24
    visible: shell.showOnboarding
    onClosed: shell.showOnboarding = false

    T.Overlay.modal: Rectangle {
        color: "#59000000"
    }

    background: Rectangle {
        radius: 22
        color: Colors.surface
        border.width: 1
        border.color: Colors.stroke
    }

    contentItem: Item {
        PlaceholderPage {
            anchors.fill: parent
            title: "Welcome to Ondrika"
            detail: "Setting up comes here."
        }
        PillButton {
            objectName: "onboardingDone"
            anchors.bottom: parent.bottom
            anchors.horizontalCenter: parent.horizontalCenter
            title: "Continue"
            prominent: true
            onClicked: sheet.close()
        }
    }
}
