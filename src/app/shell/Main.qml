import QtQuick
import QtQuick.Controls
import Ondrika.Design
import Ondrika.Shell

// The main window: the root view over the one shell of the process, and the settings window it
// opens (Ctrl+,), built the first time it is asked for and kept after. Closing the window hides it;
// the program goes on (the tray can show it again).
ApplicationWindow {
    id: window

    required property Shell shell
    required property QtObject opener

    objectName: "mainWindow"
    title: "Ondrika"
    width: 1280
    height: 860
    minimumWidth: 960
    minimumHeight: 640
    visible: true
    color: Colors.canvas

    Component.onCompleted: Links.opener = window.opener

    RootView {
        anchors.fill: parent
        shell: window.shell
        onSettingsRequested: tab => settings.present(tab)
    }

    Loader {
        id: settings
        objectName: "settingsLoader"

        // On `tab` (1 to 4), or on the window's start tab for 0.
        function present(tab) {
            if (!item)
                setSource(Qt.resolvedUrl("SettingsWindow.qml"), { shell: window.shell })
            item.present(tab)
        }
    }

    Shortcut {
        sequence: "Ctrl+,"
        context: Qt.ApplicationShortcut
        onActivated: settings.present(0)
    }
}
