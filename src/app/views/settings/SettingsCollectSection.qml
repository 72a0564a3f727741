import QtQuick
import QtQuick.Layouts
import Ondrika.Design
import Ondrika.State

// Collecting winnings: the switch, the relayer key (or the note for plain wallet keys) and the
// Polygon RPC address. "Save key" empties the key field whatever the keyring says, and the address
// field once the key is stored.
SettingsSection {
    id: section

    required property SettingsPresenter settings

    title: "Collecting winnings"

    function forgetSecrets() {
        relayerKey.text = ""
    }

    SettingsToggle {
        objectName: "collectWinnings"
        label: "Collect winnings in the app"
        checked: section.settings.collectWinnings
        onToggled: on => section.settings.collectWinnings = on
    }
    SettingsHelp {
        text: section.settings.collectHelp
    }

    ColumnLayout {
        objectName: "collectRows"
        Layout.fillWidth: true
        visible: section.settings.collectWinnings
        spacing: 12

        SettingsHelp {
            objectName: "plainKeyNote"
            visible: !section.settings.showsRelayerBlock
            text: "Plain wallet keys pay a small network fee in POL from the wallet itself. The Collect panel shows the fee and your POL balance first."
        }
        ColumnLayout {
            objectName: "relayerBlock"
            Layout.fillWidth: true
            visible: section.settings.showsRelayerBlock
            spacing: 10

            SettingsHelp {
                text: section.settings.relayerHelp
            }
            Pressable {
                objectName: "relayerLink"
                implicitWidth: implicitContentWidth
                implicitHeight: implicitContentHeight + 8
                text: section.settings.relayerLinkTitle
                contentItem: Text {
                    text: section.settings.relayerLinkTitle
                    textFormat: Text.PlainText
                    font: Typo.caption
                    color: Colors.accent
                }
                onClicked: section.settings.openRelayerLink()
            }
            RowLayout {
                objectName: "relayerSaved"
                Layout.fillWidth: true
                visible: section.settings.hasRelayerKey
                Text {
                    text: "Relayer API key"
                    textFormat: Text.PlainText
                    font: Typo.body
                    color: Colors.text
                }
                Item { Layout.fillWidth: true }
                ReadText {
                    objectName: "relayerSavedRow"
                    text: section.settings.savedRelayerRow
                    textFormat: Text.PlainText
                    font: Typo.small
                    color: Colors.muted
                }
            }
            PillButton {
                objectName: "removeRelayerKey"
                visible: section.settings.hasRelayerKey
                title: "Remove the Relayer API key"
                onClicked: section.settings.removeRelayerKey()
            }
            SettingsTextField {
                id: relayerKey
                objectName: "relayerKey"
                visible: !section.settings.hasRelayerKey
                label: "Relayer API key"
                secret: true
            }
            SettingsTextField {
                id: relayerAddress
                objectName: "relayerAddress"
                visible: !section.settings.hasRelayerKey
                label: "Signer Address shown with the key (0x…)"
            }
            PillButton {
                objectName: "saveRelayerKey"
                visible: !section.settings.hasRelayerKey
                enabled: relayerKey.text !== "" && relayerAddress.text !== ""
                title: "Save key"
                onClicked: {
                    const saved = section.settings.saveRelayerKey(relayerKey.text, relayerAddress.text)
                    relayerKey.text = ""
                    if (saved)
                        relayerAddress.text = ""
                }
            }
            SettingsHelp {
                objectName: "relayerMessage"
                text: section.settings.relayerMessage
                tint: Colors.caution
            }
        }
        SettingsTextField {
            objectName: "polygonRPC"
            label: "Polygon RPC address"
            text: section.settings.polygonRPC
            onEdited: text => section.settings.polygonRPC = text
        }
        SettingsHelp {
            text: section.settings.rpcHelp
        }
        PillButton {
            objectName: "useDefaultRPC"
            visible: section.settings.showsDefaultRPC
            title: "Use the default RPC"
            onClicked: section.settings.useDefaultRPC()
        }
    }
}
