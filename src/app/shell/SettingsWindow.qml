import QtQuick
import QtQuick.Window
import Ondrika.Design

// The settings window; its sections come with the settings screens.
Window {
    id: settings

    objectName: "settingsWindow"
    title: "Settings"
    width: 640
    height: 520
    minimumWidth: 520
    minimumHeight: 400
    color: Colors.canvas

    function present() {
        show()
        raise()
        requestActivate()
    }

    PlaceholderPage {
        anchors.fill: parent
        title: "Settings"
    }
}
