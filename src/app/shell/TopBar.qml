import QtQuick
import QtQuick.Layouts
import Ondrika.Design
import Ondrika.Shell

// The bar across the top of the main window: the brand, the six tabs (they show and set the
// route), and three round buttons: New analysis (Ctrl+N), the built-in AI's status with its
// popover, and Settings.
Rectangle {
    id: bar

    required property Shell shell
    property bool showAI: false

    signal settingsRequested()

    // While a side panel is open the keyboard stays in it: the bar's buttons leave the Tab chain
    // (the pointer still reaches them).
    readonly property int tabFocus: shell.dimmed ? Qt.NoFocus : Qt.TabFocus

    implicitHeight: row.implicitHeight + 24
    color: Colors.canvas

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        anchors.topMargin: 12
        anchors.bottomMargin: 12
        spacing: 14

        Row {
            objectName: "brand"
            spacing: 9
            Layout.alignment: Qt.AlignVCenter

            BrandMark {
                size: 22
                width: 22
                height: 22
                anchors.verticalCenter: parent.verticalCenter
            }
            ReadText {
                anchors.verticalCenter: parent.verticalCenter
                text: "Ondrika"
                textFormat: Text.PlainText
                font.family: Typo.family
                font.pixelSize: 15
                font.weight: Font.DemiBold
                color: Colors.text
            }
        }

        Item { Layout.fillWidth: true; Layout.minimumWidth: 16 }

        Rectangle {
            id: strip
            objectName: "tabStrip"
            Layout.alignment: Qt.AlignVCenter
            implicitWidth: tabs.implicitWidth + 8
            implicitHeight: tabs.implicitHeight + 8
            radius: height / 2
            color: Colors.paper

            readonly property Item currentItem: tabRepeater.count > 0 ? tabRepeater.itemAt(bar.shell.tabs.indexOf(bar.shell.currentTab)) : null

            // One highlight for all tabs: it slides and resizes to the current one.
            Rectangle {
                objectName: "tabHighlight"
                visible: strip.currentItem !== null
                x: strip.currentItem ? tabs.x + strip.currentItem.x : 0
                y: tabs.y
                width: strip.currentItem ? strip.currentItem.width : 0
                height: tabs.height
                radius: height / 2
                color: Colors.accent
                Behavior on x {
                    SpringAnimation { spring: Motion.snappy.spring; damping: Motion.snappy.damping; epsilon: Motion.snappy.epsilon }
                }
                Behavior on width {
                    SpringAnimation { spring: Motion.snappy.spring; damping: Motion.snappy.damping; epsilon: Motion.snappy.epsilon }
                }
            }

            Row {
                id: tabs
                // One set of options to a screen reader, named before its tabs.
                Accessible.role: Accessible.Grouping
                Accessible.name: "Sections"
                x: 4
                y: 4
                spacing: 2

                Repeater {
                    id: tabRepeater
                    model: bar.shell.tabs

                    delegate: Option {
                        id: tab
                        required property string modelData
                        readonly property bool current: modelData === bar.shell.currentTab
                        selected: current

                        objectName: "tab:" + modelData
                        focusPolicy: bar.tabFocus
                        text: modelData
                        pressScale: 0.95
                        implicitWidth: label.implicitWidth + 28
                        implicitHeight: label.implicitHeight + 14
                        onClicked: bar.shell.go(modelData)

                        Text {
                            id: label
                            anchors.centerIn: parent
                            text: tab.modelData
                            textFormat: Text.PlainText
                            font.family: Typo.family
                            font.pixelSize: 13
                            font.weight: tab.current ? Font.DemiBold : Font.Medium
                            color: tab.current ? Colors.ink : Colors.inkMuted
                        }
                    }
                }
            }
        }

        Item { Layout.fillWidth: true; Layout.minimumWidth: 16 }

        Row {
            spacing: 8
            Layout.alignment: Qt.AlignVCenter

            CircleIcon {
                objectName: "newAnalysis"
                focusPolicy: bar.tabFocus
                system: "plus"
                help: "New analysis (Ctrl+N)"
                text: "New analysis"
                onClicked: bar.shell.newAnalysis()

                Shortcut {
                    sequence: "Ctrl+N"
                    onActivated: bar.shell.newAnalysis()
                }
            }

            CircleIcon {
                id: aiButton
                objectName: "aiStatus"
                focusPolicy: bar.tabFocus
                system: bar.shell.aiSymbol
                help: bar.shell.aiStatusText
                text: "AI status"
                tint: bar.shell.aiReady ? Colors.accent : Colors.muted
                ring: bar.shell.aiRing
                onClicked: bar.showAI = !bar.showAI

                AIStatusPopover {
                    shell: bar.shell
                    y: aiButton.height + 8
                    x: (aiButton.width - width) / 2
                    visible: bar.showAI
                    onClosed: bar.showAI = false
                    onSettingsRequested: {
                        bar.showAI = false
                        bar.settingsRequested()
                    }
                }
            }

            CircleIcon {
                objectName: "settings"
                focusPolicy: bar.tabFocus
                system: "gearshape"
                help: "Settings (Ctrl+,)"
                text: "Settings"
                onClicked: bar.settingsRequested()
            }
        }
    }
}
