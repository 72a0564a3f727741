import QtQuick
import QtQuick.Layouts
import Ondrika.Design
import Ondrika.State

// The AI tab: which AI answers and its own settings, the built-in AI's status, and the optional
// typed-decision service. Keys reach the keyring only on Return; the typed text then goes.
ColumnLayout {
    id: tab

    required property SettingsPresenter settings
    property var appState

    spacing: 20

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
        SettingsPicker {
            objectName: "model"
            visible: tab.settings.provider === 1
            label: "Model"
            options: tab.settings.modelRows
            current: tab.settings.modelIndex
            onChosen: index => tab.settings.chooseModel(index)
        }
        SettingsTextField {
            objectName: "ollamaModel"
            visible: tab.settings.provider === 2
            label: "Ollama model"
            text: tab.settings.ollamaModel
            onEdited: text => tab.settings.ollamaModel = text
        }
        SettingsTextField {
            objectName: "serverURL"
            visible: tab.settings.provider === 3
            label: "Server URL"
            text: tab.settings.localServerURL
            onEdited: text => tab.settings.localServerURL = text
        }
        SettingsHelp {
            objectName: "serverWarning"
            visible: tab.settings.provider === 3 && text !== ""
            text: tab.settings.serverWarning
            tint: Colors.caution
            symbol: "exclamationmark.shield"
        }
        SettingsTextField {
            objectName: "claudeKey"
            visible: tab.settings.provider === 5
            label: "Claude API key"
            secret: true
            placeholder: tab.settings.claudeKeyPlaceholder
            onSubmitted: typed => {
                if (tab.settings.submitClaudeKey(typed))
                    text = ""
            }
        }
        SettingsTextField {
            objectName: "claudeModel"
            visible: tab.settings.provider === 5
            label: "Model"
            text: tab.settings.claudeModel
            onEdited: text => tab.settings.claudeModel = text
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
        SettingsTextField {
            objectName: "dozKey"
            visible: tab.settings.dozEnabled
            label: "DeraVaze API key"
            secret: true
            placeholder: tab.settings.dozKeyPlaceholder
            onSubmitted: typed => {
                if (tab.settings.submitDozKey(typed))
                    text = ""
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
