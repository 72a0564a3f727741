import QtQuick
import QtQuick.Layouts
import Ondrika.Design
import Ondrika.State

// The Trading tab: the account (connect form or connected row), copy-trading limits and live
// orders behind a confirmation, real orders from the panels with the checklist, collecting
// winnings, and the bankroll. The private key stays in its field until Connect, and leaves it
// when the connect ends, whether it connected or not.
ColumnLayout {
    id: tab

    required property SettingsPresenter settings
    property bool showChecklist: false

    spacing: 20

    // Empties the key fields: the window is kept for the life of the program.
    function forgetSecrets() {
        tradeKey.text = ""
        collect.forgetSecrets()
    }

    Connections {
        target: tab.settings
        function onConnectFinished() {
            tradeKey.text = ""
        }
    }

    SettingsSection {
        title: "Copy trading (real money)"

        SettingsHelp {
            text: "Ondrika can copy the buys of wallets you follow from your own Polymarket account. Orders are signed on this computer with your key, which is stored in the keyring and never sent anywhere. You can lose the money you trade. Start small."
        }
        ColumnLayout {
            objectName: "connectedBlock"
            Layout.fillWidth: true
            visible: tab.settings.tradingConnected
            spacing: 10

            RowLayout {
                Layout.fillWidth: true
                ReadText {
                    text: "Account"
                    textFormat: Text.PlainText
                    font: Typo.body
                    color: Colors.text
                }
                Item { Layout.fillWidth: true }
                ReadText {
                    objectName: "connectedRow"
                    text: tab.settings.connectedRow
                    textFormat: Text.PlainText
                    font: Typo.small
                    color: Colors.muted
                }
            }
            PillButton {
                objectName: "disconnect"
                title: "Disconnect and delete the key"
                onClicked: tab.settings.disconnectAccount()
            }
        }
        ColumnLayout {
            objectName: "connectForm"
            Layout.fillWidth: true
            visible: !tab.settings.tradingConnected
            spacing: 10

            SettingsPicker {
                id: tradeType
                objectName: "tradeType"
                label: "How you sign in to Polymarket"
                options: tab.settings.accountKinds
                current: 0
                onChosen: index => current = index
            }
            SettingsTextField {
                id: tradeKey
                objectName: "tradeKey"
                label: "Private key (from Polymarket's “Export private key”)"
                secret: true
            }
            SettingsTextField {
                id: tradeFunder
                objectName: "tradeFunder"
                visible: tradeType.current !== tab.settings.eoaIndex
                label: "Your Polymarket wallet address (0x…, from the profile menu)"
            }
            SettingsHelp {
                text: "Ondrika works out the account type from the key and the wallet address; accounts made on or after 4 May 2026 are deposit wallets."
            }
            PillButton {
                objectName: "connect"
                title: "Connect"
                prominent: true
                enabled: tradeKey.text !== "" && !tab.settings.connecting
                onClicked: tab.settings.connectAccount(tradeKey.text, tradeType.current, tradeFunder.text)
            }
            SettingsHelp {
                objectName: "tradeMessage"
                text: tab.settings.tradeMessage
                tint: Colors.caution
            }
        }
        SettingsStepper {
            objectName: "perTrade"
            label: tab.settings.perTradeLabel
            onStepped: direction => tab.settings.stepCopyRule(SettingsPresenter.PerTrade, direction)
        }
        SettingsStepper {
            objectName: "dailyCap"
            label: tab.settings.dailyCapLabel
            onStepped: direction => tab.settings.stepCopyRule(SettingsPresenter.DailyCap, direction)
        }
        SettingsStepper {
            objectName: "slippage"
            label: tab.settings.slippageLabel
            onStepped: direction => tab.settings.stepCopyRule(SettingsPresenter.Slippage, direction)
        }
        SettingsStepper {
            objectName: "minTrade"
            label: tab.settings.minTradeLabel
            onStepped: direction => tab.settings.stepCopyRule(SettingsPresenter.MinTrade, direction)
        }
        SettingsToggle {
            objectName: "liveOrders"
            label: "Place real orders"
            enabled: tab.settings.tradingConnected
            checked: tab.settings.liveOrders
            onToggled: on => {
                if (on)
                    confirm.open()
                else
                    tab.settings.setLiveOrders(false)
            }
        }
        SettingsHelp {
            objectName: "liveHelp"
            text: tab.settings.liveOrders ? "Live: copies are real orders on Polymarket." : "Practice: copies are logged, not sent."
            tint: tab.settings.liveOrders ? Colors.negative : Colors.muted
        }
    }

    SettingsSection {
        title: "Buying on Polymarket"

        SettingsToggle {
            objectName: "realTrading"
            label: "Allow real orders from the Buy and Sell panels"
            checked: tab.settings.realTrading
            onToggled: on => tab.settings.realTrading = on
        }
        SettingsStepper {
            objectName: "maxTrade"
            label: tab.settings.maxTradeLabel
            onStepped: direction => tab.settings.stepMaxTrade(direction)
        }
        SettingsHelp {
            text: tab.settings.realTrading
                  ? "The Buy and Sell panels can send real orders from the account connected above, signed on this computer. Practice always works and uses pretend money."
                  : "Off: the Buy and Sell panels only practise, and Ondrika doesn't check your location with Polymarket."
        }
        Pressable {
            objectName: "checklistToggle"
            implicitWidth: implicitContentWidth
            implicitHeight: implicitContentHeight + 8
            text: tab.settings.checklistTitle
            Layout.fillWidth: true
            readonly property bool expanded: tab.showChecklist   // read by screen readers
            onClicked: tab.showChecklist = !tab.showChecklist
            accessibleRole: Accessible.ButtonDropDown
            contentItem: RowLayout {
                spacing: 6
                Icon {
                    name: tab.showChecklist ? "chevron.left" : "chevron.right"
                    rotation: tab.showChecklist ? -90 : 0
                    size: 11
                    color: Colors.muted
                }
                Text {
                    Layout.fillWidth: true
                    text: tab.settings.checklistTitle
                    textFormat: Text.PlainText
                    font: Typo.body
                    color: Colors.text
                }
            }
        }
        ColumnLayout {
            objectName: "checklist"
            Layout.fillWidth: true
            Layout.topMargin: 4
            visible: tab.showChecklist
            spacing: 6

            SettingsHelp {
                text: tab.settings.checklistIntro
            }
            Repeater {
                model: tab.settings.checklistSteps
                Item {
                    required property string modelData
                    required property int index
                    Layout.fillWidth: true
                    implicitHeight: stepText.implicitHeight
                    Text {
                        text: (parent.index + 1) + "."
                        textFormat: Text.PlainText
                        font.family: Typo.figures
                        font.pixelSize: Typo.caption.pixelSize
                        color: Colors.muted
                    }
                    Text {
                        id: stepText
                        x: 18
                        width: parent.width - x
                        text: parent.modelData
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font: Typo.caption
                        color: Colors.text
                    }
                }
            }
            SettingsHelp {
                text: tab.settings.checklistIfFails
            }
        }
    }

    SettingsCollectSection {
        id: collect
        settings: tab.settings
    }

    SettingsSection {
        title: "Your money"

        SettingsTextField {
            objectName: "bankroll"
            label: "Bankroll (USD)"
            text: tab.settings.bankroll
            onFinished: typed => {
                tab.settings.setBankroll(typed)
                text = Qt.binding(() => tab.settings.bankroll)
            }
        }
        SettingsHelp {
            text: "Used only to size suggested stakes (never more than 5% per bet)."
        }
    }

    RealOrdersConfirm {
        id: confirm
        message: tab.settings.liveOrdersMessage
        onConfirmed: tab.settings.setLiveOrders(true)
    }
}
