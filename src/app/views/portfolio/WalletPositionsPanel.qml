import QtQuick
import QtQuick.Layouts
import Ondrika.Design
import Ondrika.State

// "Your Polymarket positions": a watched public wallet's positions, each checked with a full
// analysis on a click, with Collect or Sell on the connected account's own wallet.
PaperPanel {
    id: panel

    // The frame's shell: the panel works on its state.
    required property var shell

    title: "Your Polymarket positions"
    count: presenter.count

    WalletPanelPresenter {
        id: presenter
        state: panel.shell.state
    }
    Component.onCompleted: presenter.shown()

    ReadText {
        visible: !presenter.watching
        Layout.fillWidth: true
        Layout.leftMargin: 10
        Layout.rightMargin: 10
        Layout.bottomMargin: Spacing.row
        text: "Paste your Polymarket wallet address to see what you hold, how it's doing, and get an alert when a position moves 5 points. It's public data: nothing is signed or sent."
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Typo.small
        color: Colors.inkMuted
    }
    RowLayout {
        visible: !presenter.watching
        Layout.fillWidth: true
        Layout.leftMargin: 10
        Layout.rightMargin: 10
        spacing: 8
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 36
            radius: 18
            color: Colors.inkLine
            TextInput {
                id: field
                objectName: "walletAddress"
                activeFocusOnTab: true
                anchors.fill: parent
                anchors.leftMargin: 14
                anchors.rightMargin: 14
                verticalAlignment: TextInput.AlignVCenter
                font: Typo.small
                color: Colors.ink
                clip: true
                text: presenter.address
                onTextEdited: presenter.address = text
                onAccepted: presenter.watch()
                Accessible.name: "Wallet address"
                Accessible.description: hint.text
                ReadText {
                    id: hint
                    anchors.verticalCenter: parent.verticalCenter
                    visible: field.text === ""
                    text: "0x…"
                    textFormat: Text.PlainText
                    font: Typo.small
                    color: Colors.inkMuted
                }
            }
        }
        PillButton {
            objectName: "watchWallet"
            title: "Watch"
            icon.name: "eye"
            prominent: true
            enabled: presenter.canWatch
            onClicked: presenter.watch()
        }
    }

    ReadText {
        objectName: "walletError"
        visible: presenter.watching && presenter.error !== ""
        Layout.fillWidth: true
        Layout.leftMargin: 10
        Layout.rightMargin: 10
        Layout.bottomMargin: Spacing.row
        text: presenter.error
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Typo.small
        color: Colors.inkMuted
    }
    Repeater {
        model: presenter.watching && presenter.showGhosts ? 3 : 0
        delegate: PaperRowGhost {}
    }
    ReadText {
        visible: presenter.watching && presenter.showEmpty
        Layout.leftMargin: 10
        text: "No open positions on this wallet."
        textFormat: Text.PlainText
        font: Typo.small
        color: Colors.inkMuted
    }
    Repeater {
        model: presenter.watching ? presenter.rows : []
        delegate: PaperRow {
            required property var modelData
            objectName: "walletRow"
            title: modelData.title
            subtitle: modelData.subtitle
            value: modelData.value
            chip: modelData.chip
            chipColor: modelData.chipColor === "pink" ? Colors.pink
                     : modelData.chipColor === "inkLine" ? Colors.inkLine : Colors.accent
            buttonTitle: modelData.buttonTitle
            buttonAction: function() { presenter.trailing(modelData.id) }
            clickAction: function() { presenter.check(modelData.id) }
            leading: Component {
                Rectangle {
                    implicitWidth: 34
                    implicitHeight: 34
                    radius: 17
                    color: Colors.ink
                    Icon {
                        anchors.centerIn: parent
                        name: "magnifyingglass"
                        size: 12
                        color: Colors.paper
                    }
                }
            }
        }
    }
    RowLayout {
        visible: presenter.watching
        Layout.fillWidth: true
        Layout.leftMargin: 10
        Layout.rightMargin: 10
        Layout.topMargin: 6
        ReadText {
            Layout.fillWidth: true
            text: "Click a position to check it with a full analysis, or Sell to sell it."
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Typo.caption
            color: Colors.inkMuted
        }
        Repeater {
            model: ["Refresh", "Change wallet"]
            delegate: Pressable {
                required property string modelData
                objectName: modelData === "Refresh" ? "walletRefresh" : "walletChange"
                text: modelData
                implicitWidth: implicitContentWidth
                implicitHeight: implicitContentHeight
                onClicked: modelData === "Refresh" ? presenter.refresh() : presenter.changeWallet()
                contentItem: Text {
                    text: modelData
                    textFormat: Text.PlainText
                    font.family: Typo.caption.family
                    font.pixelSize: Typo.caption.pixelSize
                    font.underline: true
                    color: Colors.inkMuted
                }
            }
        }
    }
}
