import QtQuick
import QtQuick.Layouts
import Ondrika.Design

// One followed wallet: its label over its short address, the Paper and Copy switches and the
// unfollow button, on a raised capsule.
Rectangle {
    id: row

    required property var wallet
    signal paperToggled(bool on)
    signal copyToggled(bool on)
    signal unfollowed()

    Layout.fillWidth: true
    implicitHeight: line.implicitHeight + 24
    radius: height / 2
    color: Colors.raised

    RowLayout {
        id: line
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 12

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            ReadText {
                objectName: "walletLabel"
                Layout.fillWidth: true
                text: row.wallet.label
                textFormat: Text.PlainText
                font: Typo.bodyMedium
                color: Colors.text
                elide: Text.ElideRight
            }
            ReadText {
                Layout.fillWidth: true
                text: row.wallet.shortAddress
                textFormat: Text.PlainText
                font.family: "monospace"
                font.pixelSize: 11
                color: Colors.faint
            }
        }
        Toggle {
            objectName: "paperSwitch"
            text: "Paper"
            help: "Mirror this wallet's buys into your practice portfolio"
            checked: row.wallet.paper
            onSwitched: on => row.paperToggled(on)
        }
        Toggle {
            objectName: "copySwitch"
            text: "Copy"
            help: "Copy this wallet's buys with your copy-trading rules (practice until you turn on real orders)"
            checked: row.wallet.copy
            onSwitched: on => row.copyToggled(on)
        }
        Pressable {
            objectName: "unfollow"
            text: "Unfollow " + row.wallet.label
            implicitWidth: 22
            implicitHeight: 22
            onClicked: row.unfollowed()
            contentItem: Icon {
                name: "xmark"
                size: 12
                color: Colors.faint
            }
            background: Item {}
        }
    }
}
