import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Ondrika.Design
import Ondrika.Pieces
import Ondrika.State

// The big-money screen: large trades lately, the week's most profitable traders, the wallets the
// user follows with their switches and the copy-trading card. It loads when shown and on
// Refresh; going away stops what its loads still wait for.
PageFrame {
    id: page
    objectName: "bigMoneyScreen"

    required property var shell
    // A load has ended and none runs: what a picture of the screen waits for.
    readonly property bool settled: money.loaded && !money.loading
    property alias controller: money
    signal settingsRequested(int tab)

    title: "Big money"
    subtitle: money.subtitle
    trailing: PillButton {
        objectName: "refresh"
        title: "Refresh"
        icon.name: "arrow.clockwise"
        onClicked: money.refresh()
    }

    BigMoney {
        id: money
        state: page.shell.state
        Component.onCompleted: refresh()
    }

    function pastel(name) {
        switch (name) {
        case "yellow": return Pastel.yellow
        case "lilac": return Pastel.lilac
        default: return Pastel.mint
        }
    }

    RowLayout {
        objectName: "tiles"
        Layout.fillWidth: true
        visible: money.tiles.length > 0
        spacing: 14

        Repeater {
            model: money.tiles
            delegate: TicketTile {
                required property var modelData
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.alignment: Qt.AlignVCenter
                label: modelData.label
                value: modelData.value
                caption: modelData.caption
                keepsFiller: modelData.kept === true
                color: page.pastel(modelData.tint)
                symbol: modelData.symbol
            }
        }
    }

    CopyTradingCard {
        objectName: "copyCard"
        state: page.shell.state
        onSettingsRequested: tab => page.settingsRequested(tab)
    }

    InfoPanel {
        objectName: "walletsPanel"
        title: "Wallets you follow"
        count: money.followedCount

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 8

            ReadText {
                objectName: "noWallets"
                Layout.fillWidth: true
                visible: money.followedCount === 0
                text: "Follow a wallet from the feed or the leaderboard below. You'll get a notification when it trades."
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Typo.small
                color: Colors.muted
            }
            Repeater {
                model: money.walletRows
                delegate: BigMoneyWalletRow {
                    required property var modelData
                    wallet: modelData
                    onPaperToggled: on => money.setPaper(modelData.address, on)
                    onCopyToggled: on => money.setCopy(modelData.address, on)
                    onUnfollowed: money.unfollow(modelData.address)
                }
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 8

                T.TextField {
                    id: address
                    objectName: "followField"
                    Layout.fillWidth: true
                    implicitHeight: 38
                    leftPadding: 16
                    rightPadding: 16
                    verticalAlignment: TextInput.AlignVCenter
                    font: Typo.small
                    color: Colors.text
                    placeholderText: "Follow any wallet: 0x\u2026"
                    placeholderTextColor: Colors.faint
                    selectByMouse: true
                    text: money.newAddress
                    onTextEdited: money.newAddress = text
                    onAccepted: money.followTyped()
                    Accessible.name: "Wallet address to follow"
                    background: Rectangle {
                        radius: height / 2
                        color: Colors.raised
                        border.width: address.activeFocus ? 1 : 0
                        border.color: Colors.accent

                        ReadText {
                            anchors.verticalCenter: parent.verticalCenter
                            x: address.leftPadding
                            visible: address.text === ""
                            text: address.placeholderText
                            textFormat: Text.PlainText
                            font: Typo.small
                            color: Colors.faint
                        }
                    }
                }
                PillButton {
                    objectName: "followTyped"
                    title: "Follow"
                    icon.name: "plus"
                    enabled: money.canFollow
                    onClicked: money.followTyped()
                }
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 16

        PaperPanel {
            objectName: "tradesPanel"
            Layout.alignment: Qt.AlignTop
            title: "Latest large trades"
            count: money.tradeCount

            Repeater {
                model: money.showGhosts ? 6 : 0
                delegate: PaperRowGhost {}
            }
            ReadText {
                objectName: "feedMessage"
                Layout.fillWidth: true
                Layout.margins: 12
                visible: money.feedMessage !== ""
                text: money.feedMessage
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Typo.small
                color: Colors.inkMuted
            }
            Repeater {
                model: money.tradeRows
                delegate: PaperRow {
                    id: trade
                    required property var modelData
                    objectName: "tradeRow"
                    title: modelData.title
                    subtitle: modelData.subtitle
                    value: modelData.value
                    chip: modelData.chip
                    chipColor: modelData.chipTint === "accent" ? Colors.accent : Colors.faint
                    clickAction: modelData.followable ? () => money.follow(trade.modelData.wallet, trade.modelData.label) : null
                    leading: Rectangle {
                        width: 34
                        height: 34
                        radius: 17
                        color: trade.modelData.buy ? Colors.accent : Colors.pink
                        Icon {
                            anchors.centerIn: parent
                            name: trade.modelData.buy ? "arrow.up.right" : "arrow.down.right"
                            size: 12
                            font.bold: true
                            color: Colors.ink
                        }
                    }
                }
            }
            ReadText {
                objectName: "tradesFooter"
                Layout.fillWidth: true
                Layout.leftMargin: 10
                Layout.rightMargin: 10
                Layout.topMargin: 4
                visible: money.footer !== ""
                text: money.footer
                textFormat: Text.PlainText
                font: Typo.caption
                color: Colors.inkMuted
            }
        }

        InfoPanel {
            objectName: "leadersPanel"
            Layout.fillWidth: false
            Layout.preferredWidth: 380
            Layout.alignment: Qt.AlignTop
            title: "Most profit this week"

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2

                Repeater {
                    model: money.leaderRows
                    delegate: BigMoneyLeaderRow {
                        required property var modelData
                        leader: modelData
                        onFollowed: money.follow(modelData.wallet, modelData.name)
                    }
                }
            }
        }
    }
}
