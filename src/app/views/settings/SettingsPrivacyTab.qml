import QtQuick
import QtQuick.Layouts
import Ondrika.Design
import Ondrika.State

// The Privacy tab: article pages and Polymarket US, each with what it reveals, and every outside
// service Ondrika talks to, behind a disclosure.
ColumnLayout {
    id: tab

    required property SettingsPresenter settings
    property bool showConnections: false

    spacing: 20

    SettingsSection {
        title: "Privacy"

        SettingsToggle {
            objectName: "readArticles"
            label: "Read full articles, not just headlines"
            checked: tab.settings.readArticles
            onToggled: on => tab.settings.readArticles = on
        }
        SettingsHelp {
            text: "Ondrika fetches each story from its publisher, as your browser would, so the publisher sees that request. Nothing about you or your analysis is sent. Turn off to read headlines only."
        }
        SettingsToggle {
            objectName: "includePolymarketUS"
            label: "Polymarket US markets"
            checked: tab.settings.includePolymarketUS
            onToggled: on => tab.settings.includePolymarketUS = on
        }
        SettingsHelp {
            text: tab.settings.polymarketUSHelp
        }
        Pressable {
            objectName: "connectionsToggle"
            implicitWidth: implicitContentWidth
            implicitHeight: implicitContentHeight + 8
            text: "Everything Ondrika connects to"
            Layout.fillWidth: true
            readonly property bool expanded: tab.showConnections   // read by screen readers
            onClicked: tab.showConnections = !tab.showConnections
            accessibleRole: Accessible.ButtonDropDown
            contentItem: RowLayout {
                spacing: 6
                Icon {
                    name: "chevron.right"
                    rotation: tab.showConnections ? 90 : 0
                    size: 11
                    color: Colors.muted
                }
                Text {
                    Layout.fillWidth: true
                    text: "Everything Ondrika connects to"
                    textFormat: Text.PlainText
                    font: Typo.body
                    color: Colors.text
                }
            }
        }
        ColumnLayout {
            objectName: "connections"
            Layout.fillWidth: true
            Layout.topMargin: 4
            visible: tab.showConnections
            spacing: 10

            Repeater {
                model: tab.settings.connectionParagraphs
                SettingsHelp {
                    required property string modelData
                    required property int index
                    objectName: "connection" + index
                    text: modelData
                    tint: index === 3 ? Colors.text : Colors.muted
                }
            }
        }
    }
}
