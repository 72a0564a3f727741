import QtQuick
import QtQuick.Layouts
import Ondrika.Design
import Ondrika.State
import Ondrika.Views

// Copy trading on the big-money screen: its mode, limits and today's spend, the start or stop
// button, the way to its settings and the five newest lines of the copy log. A start that would
// place real orders asks first.
Rectangle {
    id: card

    required property var state
    // Asks for the settings window on a tab (2: Trading, where the rules and the account are).
    signal settingsRequested(int tab)

    Layout.fillWidth: true
    implicitHeight: column.implicitHeight + 44
    radius: 28
    color: Colors.surface

    function tint(name) {
        switch (name) {
        case "negative": return Colors.negative
        case "caution": return Colors.caution
        default: return Colors.faint
        }
    }

    CopyCard {
        id: copy
        state: card.state
    }

    ColumnLayout {
        id: column
        x: 22
        y: 22
        width: card.width - 44
        spacing: 14

        RowLayout {
            Layout.fillWidth: true
            spacing: 10

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4

                RowLayout {
                    spacing: 8
                    Rectangle {
                        objectName: "modeDot"
                        width: 8
                        height: 8
                        radius: 4
                        color: card.tint(copy.modeTint)
                    }
                    Text {
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                        text: "Copy trading"
                        textFormat: Text.PlainText
                        font: Typo.bodyMedium
                        color: Colors.text
                    }
                    ReadText {
                        objectName: "copyMode"
                        text: copy.modeText
                        textFormat: Text.PlainText
                        font: Typo.small
                        color: card.tint(copy.modeTint)
                    }
                }
                ReadText {
                    objectName: "copySummary"
                    Layout.fillWidth: true
                    text: copy.summary
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Typo.caption
                    color: Colors.muted
                }
            }
            PillButton {
                objectName: "stopCopying"
                visible: copy.enabled
                title: "Stop copying"
                icon.name: "stop.fill"
                prominent: true
                onClicked: copy.stop()
            }
            PillButton {
                objectName: "startCopying"
                visible: !copy.enabled
                title: copy.startTitle
                icon.name: "play.fill"
                enabled: copy.canStart
                help: copy.startHelp
                onClicked: copy.start()
            }
            Pressable {
                objectName: "copySettings"
                text: "Copy-trading rules and account"
                help: "Copy-trading rules and account"
                implicitWidth: 28
                implicitHeight: 28
                onClicked: card.settingsRequested(2)
                contentItem: Icon {
                    name: "slider.horizontal.3"
                    size: 14
                    color: Colors.muted
                }
                background: Item {}
            }
        }

        ColumnLayout {
            objectName: "copyLog"
            Layout.fillWidth: true
            visible: copy.logRows.length > 0
            spacing: 0

            Repeater {
                model: copy.logRows
                delegate: CopyLogRow {
                    required property var modelData
                    entry: modelData
                }
            }
        }
    }

    RealOrdersConfirm {
        id: confirm
        message: copy.confirmMessage
        onConfirmed: copy.answer(true)
        onCancelled: copy.answer(false)
    }
    Connections {
        target: copy
        function onConfirmingChanged() {
            if (copy.confirming)
                confirm.open()
        }
    }
}
