import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Ondrika.Design
import Ondrika.Shell

// What the AI status button explains: whether the built-in AI is ready, its one-line status, the
// download's bar while it downloads, where it runs, and a way to its settings.
T.Popup {
    id: popover

    required property Shell shell

    signal settingsRequested()

    objectName: "aiPopover"
    width: 290
    implicitHeight: contentItem.implicitHeight + topPadding + bottomPadding
    padding: 16
    // Kept inside the window: the button sits near its trailing edge.
    margins: 12
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutsideParent
    // It takes the keyboard while open, so that Escape reaches it.
    focus: true

    // A screen reader meets the popup's own item, which holds the content, as a dialog: it is named
    // by the title it shows. QML gives no way to name that item but this binding, which also puts
    // it in the accessible tree.
    Binding {
        target: popover.contentItem ? popover.contentItem.parent : null
        property: "Accessible.name"
        value: popover.shell.aiTitle
    }

    background: Rectangle {
        radius: 14
        color: Colors.raised
        border.width: 1
        border.color: Colors.stroke
    }

    // Built at the first opening (most runs never open it), then kept.
    property bool built: false
    onAboutToShow: {
        built = true
        focusReturn.remember()
    }
    onClosed: focusReturn.giveBack()

    FocusReturn {
        id: focusReturn
        within: popover.parent
    }

    contentItem: Loader {
        active: popover.built
        sourceComponent: Component {
            ColumnLayout {
                spacing: 12

                RowLayout {
                    spacing: 8
                    Rectangle {
                        implicitWidth: 8
                        implicitHeight: 8
                        radius: 4
                        color: popover.shell.aiReady ? Colors.positive : Colors.caution
                    }
                    ReadText {
                        objectName: "aiTitle"
                        Layout.fillWidth: true
                        text: popover.shell.aiTitle
                        textFormat: Text.PlainText
                        font.family: Typo.family
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                        color: Colors.text
                    }
                }

                Text {
                    Layout.fillWidth: true
                    text: popover.shell.aiStatusText
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Typo.small
                    color: Colors.muted
                }

                Rectangle {
                    objectName: "aiBar"
                    visible: popover.shell.aiDownloading
                    Layout.fillWidth: true
                    implicitHeight: 4
                    radius: 2
                    color: Colors.stroke
                    property real value: popover.shell.aiProgress

                    Rectangle {
                        width: parent.width * Math.min(Math.max(parent.value, 0), 1)
                        height: parent.height
                        radius: parent.radius
                        color: Colors.accent
                    }
                }

                Text {
                    Layout.fillWidth: true
                    text: "It runs on this computer. Nothing you analyse is sent to us."
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Typo.caption
                    color: Colors.faint
                }

                Pressable {
                    id: link
                    objectName: "aiSettings"
                    text: "AI settings…"
                    implicitWidth: linkLabel.implicitWidth
                    implicitHeight: linkLabel.implicitHeight
                    onClicked: popover.settingsRequested()

                    Text {
                        id: linkLabel
                        text: link.text
                        textFormat: Text.PlainText
                        font: Typo.small
                        color: Colors.accent
                    }
                }
            }
        }
    }
}
