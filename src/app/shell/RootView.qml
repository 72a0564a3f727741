import QtQuick
import QtQuick.Templates as T
import QtQuick.Window
import Ondrika.Design
import Ondrika.Shell
import Ondrika.Views

// The main window's layout: the top bar over the routed area, which holds the screen of the
// route, the error banner, and, while a trading panel is open, the dim with the panel at the
// trailing edge. The onboarding sheet follows the state. Every decision is the shell's.
Item {
    id: root

    required property Shell shell

    // Whether the top bar's AI status popover is open.
    property alias aiPopoverOpen: bar.showAI

    signal settingsRequested()

    // The first showing of the window starts the launch (once per process: the shell keeps count).
    readonly property bool windowShown: Window.window !== null && Window.window.visible
    onWindowShownChanged: if (windowShown) shell.shown()
    Component.onCompleted: if (windowShown) shell.shown()

    Rectangle {
        anchors.fill: parent
        color: Colors.canvas
    }

    TopBar {
        id: bar
        objectName: "topBar"
        anchors.left: parent.left
        anchors.right: parent.right
        shell: root.shell
        onSettingsRequested: root.settingsRequested()
    }

    Item {
        id: routed
        objectName: "routedArea"
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true

        // One screen per route value: a new route builds a fresh one.
        Repeater {
            model: [root.shell.screenKey]

            delegate: Loader {
                id: screen
                objectName: "screen"
                width: routed.width
                height: routed.height
                opacity: 0
                y: 8
                sourceComponent: {
                    switch (root.shell.screen) {
                    case "home": return homeScreen
                    case "thread": return threadScreen
                    case "picks": return picksScreen
                    case "whales": return whalesScreen
                    case "portfolio": return portfolioScreen
                    case "engine": return engineScreen
                    default: return browseScreen
                    }
                }
                Component.onCompleted: {
                    opacity = 1
                    y = 0
                }
                Behavior on opacity {
                    SpringAnimation { spring: Motion.snappy.spring; damping: Motion.snappy.damping; epsilon: 0.005 }
                }
                Behavior on y {
                    SpringAnimation { spring: Motion.snappy.spring; damping: Motion.snappy.damping; epsilon: Motion.snappy.epsilon }
                }
            }
        }

        Column {
            id: banners
            objectName: "banners"
            anchors.top: parent.top
            anchors.topMargin: 12
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(parent.width - 48, implicitWidth)
            spacing: 8

            // Slides in from the top edge while fading in, and leaves the same way; it keeps the
            // last text while it leaves.
            Banner {
                id: errorBanner
                objectName: "errorBanner"
                readonly property bool shown: root.shell.hasError
                visible: opacity > 0
                opacity: shown ? 1 : 0
                width: Math.min(implicitWidth, routed.width - 48)
                action: "Dismiss"
                tint: Colors.caution
                onRun: root.shell.dismissError()
                transform: Translate {
                    y: errorBanner.shown ? 0 : -(errorBanner.height + 12)
                    Behavior on y {
                        SpringAnimation { spring: Motion.snappy.spring; damping: Motion.snappy.damping; epsilon: Motion.snappy.epsilon }
                    }
                }
                Behavior on opacity {
                    NumberAnimation { duration: 200 }
                }
                Connections {
                    target: root.shell
                    function onErrorChanged() {
                        if (root.shell.hasError)
                            errorBanner.text = root.shell.error
                    }
                }
                Component.onCompleted: text = root.shell.error
            }
        }

        Rectangle {
            id: dim
            objectName: "dim"
            anchors.fill: parent
            color: "black"
            opacity: root.shell.dimmed ? 0.35 : 0
            visible: opacity > 0
            Behavior on opacity {
                NumberAnimation { duration: 200 }
            }
            MouseArea {
                anchors.fill: parent
                enabled: root.shell.dimmed
                onClicked: root.shell.closePanels()
            }
        }

        // At most one panel, keyed by its request: a new request builds a fresh one.
        Repeater {
            model: root.shell.panelKey === "" ? [] : [root.shell.panelKey]

            delegate: PanelPlaceholder {
                objectName: "sidePanel"
                kind: root.shell.panel
                key: modelData
                // Slides in from beyond the trailing edge once built.
                property bool entered: false
                width: 400
                height: routed.height
                x: entered ? routed.width - width : routed.width
                Component.onCompleted: entered = true
                Behavior on x {
                    SpringAnimation { spring: Motion.snappy.spring; damping: Motion.snappy.damping; epsilon: Motion.snappy.epsilon }
                }
            }
        }
    }

    OnboardingSheet {
        id: onboarding
        shell: root.shell
    }

    Component { id: homeScreen; HomePlaceholder { shell: root.shell } }
    Component { id: threadScreen; PlaceholderPage { title: root.shell.threadTitle; detail: "The analysis thread is on its way." } }
    Component { id: picksScreen; PlaceholderPage { title: "Picks" } }
    Component { id: whalesScreen; BigMoneyScreen { shell: root.shell; onSettingsRequested: root.settingsRequested() } }
    Component { id: portfolioScreen; PlaceholderPage { title: "Portfolio" } }
    Component { id: engineScreen; PlaceholderPage { title: "Track record" } }
    Component { id: browseScreen; PlaceholderPage { title: "Explore" } }
}
