import QtQuick
import QtQuick.Layouts
import Ondrika.Design
import Ondrika.State

// The AI tab: which AI answers and its own settings, the built-in AI's status, and the optional
// typed-decision service. Keys reach the keyring only on Return; the typed text then goes, whether
// the keyring took it or not, and forgetSecrets() empties both key fields. The
// fields of one AI (and the key of the typed-decision service) are built only while they show, so
// the tab's first frame makes the controls of the chosen AI alone; a field that goes away takes
// its unsent text with it.
ColumnLayout {
    id: tab

    required property SettingsPresenter settings
    property var appState

    spacing: 20

    // Empties the key fields: the window is kept for the life of the program.
    function forgetSecrets() {
        for (const key of [claudeKey, dozKey]) {
            if (key.item)
                key.item.text = ""
        }
    }

    SettingsSection {
        title: "AI"

        AIStatusRow {
            appState: tab.appState
            detailed: true
        }
        SettingsPicker {
            objectName: "provider"
            label: "Use"
            options: tab.settings.providers
            current: tab.settings.provider
            onChosen: index => tab.settings.provider = index
        }
        Loader {
            active: tab.settings.provider === 1
            visible: active
            sourceComponent: SettingsPicker {
                objectName: "model"
                label: "Model"
                options: tab.settings.modelRows
                current: tab.settings.modelIndex
                onChosen: index => tab.settings.chooseModel(index)
            }
        }
        Loader {
            active: tab.settings.provider === 2
            visible: active
            sourceComponent: SettingsTextField {
                objectName: "ollamaModel"
                label: "Ollama model"
                text: tab.settings.ollamaModel
                onEdited: text => tab.settings.ollamaModel = text
            }
        }
        Loader {
            active: tab.settings.provider === 3
            visible: active
            sourceComponent: SettingsTextField {
                objectName: "serverURL"
                label: "Server URL"
                text: tab.settings.localServerURL
                onEdited: text => tab.settings.localServerURL = text
            }
        }
        SettingsHelp {
            objectName: "serverWarning"
            visible: tab.settings.provider === 3 && text !== ""
            text: tab.settings.serverWarning
            tint: Colors.caution
            symbol: "exclamationmark.shield"
        }
        Loader {
            id: claudeKey
            active: tab.settings.provider === 5
            visible: active
            sourceComponent: SettingsTextField {
                objectName: "claudeKey"
                label: "Claude API key"
                secret: true
                placeholder: tab.settings.claudeKeyPlaceholder
                onSubmitted: typed => {
                    tab.settings.submitClaudeKey(typed)
                    text = ""
                }
            }
        }
        Loader {
            active: tab.settings.provider === 5
            visible: active
            sourceComponent: SettingsTextField {
                objectName: "claudeModel"
                label: "Model"
                text: tab.settings.claudeModel
                onEdited: text => tab.settings.claudeModel = text
            }
        }
        SettingsHelp {
            objectName: "providerHelp"
            text: tab.settings.providerHelp
            tint: tab.settings.provider === 5 ? Colors.caution : (tab.settings.providerAvailable ? Colors.muted : Colors.caution)
            symbol: tab.settings.provider === 5 ? "exclamationmark.shield" : ""
        }
    }

    SettingsSection {
        title: "Typed decisions: Doz by DeraVaze (optional, cloud)"

        SettingsToggle {
            objectName: "doz"
            label: "Use Doz for the AI's yes/no and multiple-choice decisions"
            checked: tab.settings.dozEnabled
            onToggled: on => tab.settings.dozEnabled = on
        }
        Loader {
            id: dozKey
            active: tab.settings.dozEnabled
            visible: active
            sourceComponent: SettingsTextField {
                objectName: "dozKey"
                label: "DeraVaze API key"
                secret: true
                placeholder: tab.settings.dozKeyPlaceholder
                onSubmitted: typed => {
                    tab.settings.submitDozKey(typed)
                    text = ""
                }
            }
        }
        SettingsHelp {
            text: tab.settings.dozEnabled
                  ? "Sends the market, rules and headlines to DeraVaze using your own key. Nothing is ever sent to Ondrika."
                  : "Off: the built-in model answers these questions on this computer."
            tint: tab.settings.dozEnabled ? Colors.caution : Colors.muted
            symbol: tab.settings.dozEnabled ? "exclamationmark.shield" : ""
        }
    }

    SettingsHelp {
        objectName: "keyringMessage"
        text: tab.settings.keyringMessage
        tint: Colors.negative
        symbol: "exclamationmark.triangle.fill"
    }
}
