import QtQuick
import QtQuick.Templates as T
import Ondrika.Design

// The research sheet over the window, for one market. Escape or "Done" closes it; the one who opened
// it then lets it go, and the browser with it. While it stands the shell keeps the page and the
// top bar behind it from screen readers.
T.Popup {
    id: popup

    required property var market
    required property var shell
    readonly property ResearchView view: content

    objectName: "researchSheet"
    parent: T.Overlay.overlay
    modal: true
    focus: true
    closePolicy: T.Popup.CloseOnEscape
    anchors.centerIn: parent
    width: parent ? parent.width - 40 : 1100
    height: parent ? parent.height - 40 : 720
    padding: 0
    onAboutToShow: shell.sheetOpened(popup)
    onClosed: shell.sheetClosed(popup)

    // A screen reader meets the popup's own item, which holds the content, as a dialog: it is named
    // by the title it shows. QML gives no way to name that item but this binding, which also puts
    // it in the accessible tree.
    Binding {
        target: popup.contentItem ? popup.contentItem.parent : null
        property: "Accessible.name"
        value: "Research"
    }

    T.Overlay.modal: Rectangle {
        color: "#59000000"
    }

    background: Rectangle {
        radius: 14
        color: Colors.canvas
        border.width: 1
        border.color: Colors.stroke
    }

    contentItem: ResearchView {
        id: content
        market: popup.market
        shell: popup.shell
        onDone: popup.close()
    }
}
