import QtQuick
import QtQuick.Templates as T
import Ondrika.Design
import Ondrika.Shell

// The first-run sheet: shown while the state asks for it; Start, or closing it, lowers the flag.
// It holds the keyboard while it shows: Tab goes round its controls, Return presses Start and
// Escape closes it.
T.Popup {
    id: sheet

    required property Shell shell

    objectName: "onboarding"
    parent: T.Overlay.overlay
    modal: true
    closePolicy: T.Popup.CloseOnEscape
    focus: true
    anchors.centerIn: parent
    width: 560
    // The bare popup takes no size from its content.
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    // Its view draws inside the frame's 1-point border.
    padding: 1
    visible: shell.showOnboarding
    onAboutToShow: focusReturn.remember()
    onClosed: {
        if (shell.showOnboarding)
            shell.showOnboarding = false
        focusReturn.giveBack()
    }

    // A screen reader meets the popup's own item, which holds the content, as a dialog: it is named
    // by the title it shows. QML gives no way to name that item but this binding, which also puts
    // it in the accessible tree.
    Binding {
        target: sheet.contentItem ? sheet.contentItem.parent : null
        property: "Accessible.name"
        value: "Welcome to Ondrika"
    }

    FocusReturn {
        id: focusReturn
        within: sheet.parent
    }

    // What asks for the keyboard behind the sheet while it shows (the question field of the home
    // screen built under it at a first start) gives it back at once: typing and Return stay here.
    Connections {
        target: sheet.parent ? sheet.parent.Window : null
        function onActiveFocusItemChanged() { Qt.callLater(sheet.keepKeyboard) }
    }
    function keepKeyboard() {
        if (sheet.opened && !sheet.activeFocus)
            sheet.forceActiveFocus()
    }

    T.Overlay.modal: Rectangle {
        color: "#59000000"
    }

    background: Rectangle {
        radius: 22
        color: Colors.canvas
        border.width: 1
        border.color: Colors.stroke
    }

    // Built while the sheet shows (few ever see it), not with the window.
    contentItem: Loader {
        active: sheet.visible
        Component.onCompleted: setSource("qrc:/qt/qml/Ondrika/Views/settings/OnboardingView.qml", { shell: sheet.shell })
    }
}
