import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Basic as C
import Ondrika.Design
import Ondrika.State

// The settings window's content: four tabs (AI, Trading, Alerts, Privacy) over one presenter.
// `startTab` (1 to 4) is the tab it opens on; the window applies it again at every opening.
Rectangle {
    id: view

    required property var shell
    property int startTab: 1
    property int tab: startTab
    // The Privacy tab's list of outside services shown open (the harness's picture of it).
    property bool connectionsOpen: false
    // The tabs shown so far, one bit each: a tab is built when it is first shown, so the window's
    // first frame builds one tab, not four.
    property int seen: 0

    onTabChanged: seen |= 1 << tab
    Component.onCompleted: seen |= 1 << tab

    // Back to the start tab, as a new opening of the window.
    function reopen() {
        tab = startTab
    }
    // A new opening of the window on the tab it was asked for (1 to 4).
    function reopenOn(asked) {
        tab = asked
    }

    // The window closed: no key typed into it outlives that, though the window itself is kept.
    function closed() {
        for (const page of [aiTab, tradingTab]) {
            if (page.item)
                page.item.forgetSecrets()
        }
    }

    objectName: "settingsView"
    implicitWidth: 620
    implicitHeight: 560
    color: Colors.canvas

    SettingsPresenter {
        id: presenter
        state: view.shell ? view.shell.state : null
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        C.TabBar {
            id: bar
            objectName: "settingsTabs"
            Accessible.name: "Settings sections"
            Layout.fillWidth: true
            Layout.margins: 16
            Layout.bottomMargin: 8
            currentIndex: view.tab - 1
            onCurrentIndexChanged: view.tab = currentIndex + 1
            background: Rectangle {
                radius: 10
                color: Colors.surface
            }

            Repeater {
                model: [
                    { title: "AI", symbol: "sparkles" },
                    { title: "Trading", symbol: "chart.line.uptrend.xyaxis" },
                    { title: "Alerts", symbol: "bell" },
                    { title: "Privacy", symbol: "lock.shield" }
                ]
                C.TabButton {
                    id: tabButton
                    required property var modelData
                    required property int index
                    objectName: "tab" + (index + 1)
                    text: modelData.title
                    Accessible.name: modelData.title
                    background: Rectangle {
                        radius: 8
                        color: tabButton.checked ? Colors.raised : "transparent"
                    }
                    contentItem: Row {
                        spacing: 6
                        Icon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: tabButton.modelData.symbol
                            size: 12
                            color: tabButton.checked ? Colors.accent : Colors.muted
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: tabButton.modelData.title
                            textFormat: Text.PlainText
                            font: Typo.bodyMedium
                            color: tabButton.checked ? Colors.text : Colors.muted
                        }
                    }
                }
            }
        }

        StackLayout {
            objectName: "settingsPages"
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: view.tab - 1

            SettingsPage {
                objectName: "aiPage"
                Loader {
                    id: aiTab
                    active: (view.seen & (1 << 1)) !== 0
                    sourceComponent: Component {
                        SettingsAITab {
                            settings: presenter
                            appState: view.shell ? view.shell.state : null
                        }
                    }
                }
            }
            SettingsPage {
                objectName: "tradingPage"
                Loader {
                    id: tradingTab
                    active: (view.seen & (1 << 2)) !== 0
                    sourceComponent: Component {
                        SettingsTradingTab {
                            settings: presenter
                        }
                    }
                }
            }
            SettingsPage {
                objectName: "alertsPage"
                Loader {
                    active: (view.seen & (1 << 3)) !== 0
                    sourceComponent: Component {
                        SettingsAlertsTab {
                            settings: presenter
                        }
                    }
                }
            }
            SettingsPage {
                objectName: "privacyPage"
                Loader {
                    active: (view.seen & (1 << 4)) !== 0
                    sourceComponent: Component {
                        SettingsPrivacyTab {
                            settings: presenter
                            showConnections: view.connectionsOpen
                        }
                    }
                }
            }
        }
    }
}
