import QtQuick
import Ondrika.Shell

// The main window's frame with the buy panel pressed once, so its result view is drawn.
Item {
    id: screen

    required property var shell

    function findPanel(item) {
        if (item.objectName === "buyPanelView")
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = findPanel(item.children[i])
            if (found)
                return found
        }
        return null
    }

    RootView {
        id: frame
        anchors.fill: parent
        shell: screen.shell
    }

    // The frame builds its side panel once it is complete itself, so the press waits a turn.
    Component.onCompleted: Qt.callLater(() => findPanel(frame).panel.buy())
}
