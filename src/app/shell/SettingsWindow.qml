import QtQuick
import QtQuick.Window
import Ondrika.Design
import Ondrika.Shell
import Ondrika.Views

// The settings window (Ctrl+,): its four tabs over the shell's state. Every opening starts again
// on the start tab, or on the tab it is opened for; every closing empties the key fields. Escape
// and Ctrl+W close it.
Window {
    id: settings

    required property Shell shell
    property int startTab: 1

    objectName: "settingsWindow"
    title: "Settings"
    width: 620
    height: 560
    minimumWidth: 620
    minimumHeight: 560
    maximumWidth: 620
    maximumHeight: 560
    color: Colors.canvas

    onVisibleChanged: {
        if (!visible)
            view.closed()
    }

    // On `tab` (1 to 4), or on the start tab for 0.
    function present(tab) {
        if (tab > 0)
            view.reopenOn(tab)
        else
            view.reopen()
        show()
        raise()
        requestActivate()
    }

    SettingsView {
        id: view
        anchors.fill: parent
        shell: settings.shell
        startTab: settings.startTab
    }

    Shortcut {
        sequences: ["Escape", "Ctrl+W"]
        onActivated: settings.close()
    }
}
