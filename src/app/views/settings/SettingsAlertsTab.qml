import QtQuick
import QtQuick.Layouts
import Ondrika.Design
import Ondrika.State

// The Alerts tab: the background watch, and under Advanced the big-money threshold, Kalshi, the
// experimental signals and deleting the downloaded model while it is ready.
ColumnLayout {
    id: tab

    required property SettingsPresenter settings

    spacing: 20

    SettingsSection {
        title: "Alerts"

        SettingsToggle {
            objectName: "backgroundWatch"
            label: "Watch my markets, positions and price mistakes"
            checked: tab.settings.backgroundWatch
            onToggled: on => tab.settings.backgroundWatch = on
        }
        SettingsHelp {
            text: "While Ondrika is open, every 10 minutes it checks the markets you've analysed (and your positions, if you've added your wallet) for 5-point moves and new stories, and looks for price mistakes. Each change is notified once."
        }
    }

    SettingsSection {
        title: "Advanced"

        SettingsTextField {
            objectName: "whaleThreshold"
            label: "Whale threshold (USD)"
            text: tab.settings.whaleThreshold
            onFinished: typed => {
                tab.settings.setWhaleThreshold(typed)
                text = Qt.binding(() => tab.settings.whaleThreshold)
            }
        }
        SettingsToggle {
            objectName: "includeKalshi"
            label: "Include Kalshi markets"
            checked: tab.settings.includeKalshi
            onToggled: on => tab.settings.includeKalshi = on
        }
        SettingsToggle {
            objectName: "experimentalSignals"
            label: "Use experimental engine signals"
            checked: tab.settings.experimentalSignals
            onToggled: on => tab.settings.experimentalSignals = on
        }
        PillButton {
            objectName: "deleteModel"
            visible: tab.settings.deleteModelTitle !== ""
            enabled: !tab.settings.deleting
            title: tab.settings.deleteModelTitle
            onClicked: tab.settings.deleteModel()
        }
    }
}
