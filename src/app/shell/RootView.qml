import QtQuick
import QtQuick.Templates as T
import QtQuick.Window
import Ondrika.Design
import Ondrika.Shell

// The main window's layout: the top bar over the routed area, which holds the screen of the
// route, the error banner, and, while a trading panel is open, the dim with the panel at the
// trailing edge. The onboarding sheet follows the state. Every decision is the shell's. A side
// panel is modal: the screen under the dim takes no pointer, hover or keyboard, and the panel holds
// the focus (Escape closes it unless the panel keeps Escape for itself). Screen readers reach
// nothing behind a side panel or the first-run sheet while it is up.
Item {
    id: root

    required property Shell shell

    // Whether a side panel, sheet or alert holds the window: what lies behind it is out of screen
    // readers' reach.
    readonly property bool behindModal: shell.dimmed || shell.showOnboarding || shell.sheetShown

    // Whether the top bar's AI status popover is open.
    property alias aiPopoverOpen: bar.showAI

    // `tab`: the settings tab to open on (1 to 4), or 0 for the window's start tab.
    signal settingsRequested(int tab)

    // The control that held the keyboard may have gone with the screen before (a card that started
    // an analysis, a row that opened one), been turned off (a button whose work has started) or
    // hidden (the Stop of an analysis that has ended): the keyboard then comes to the screen's
    // first control rather than to nothing.
    readonly property Item keyboardItem: Window.activeFocusItem
    onKeyboardItemChanged: Qt.callLater(takeLostFocus)
    Connections {
        target: root.keyboardItem
        function onVisibleChanged() {
            if (!root.keyboardItem.visible)
                Qt.callLater(root.takeLostFocus)
        }
    }
    function takeLostFocus() {
        const screen = screens.count > 0 ? screens.itemAt(0) : null
        // While a panel is up or leaving, the keyboard is the panel's, then its opener's. A window
        // that is not active has lost nothing: given to a field there, the keyboard would only
        // blink its cursor behind other windows or in the tray, and the window gives it back itself.
        if (!screen || !screen.item || behindModal || aiPopoverOpen || panels.count > 0 || !Window.active)
            return
        const focused = Window.activeFocusItem
        // Lost: on nothing, on the window or the screen's loader (which Qt gives it when what held
        // it goes), or on what is hidden inside the screen. Elsewhere (the top bar, a popup) the
        // keyboard is where it was put.
        const lost = focused === null || focused === root || focused === Window.contentItem || focused === screen
                     || (!focused.visible && isWithin(focused, screen.item))
        if (!lost)
            return
        const first = screen.item.nextItemInFocusChain(true)
        if (isWithin(first, screen.item))
            first.forceActiveFocus(Qt.TabFocusReason)
    }
    function isWithin(item: Item, outer: Item): bool {
        for (let up = item; up; up = up.parent) {
            if (up === outer)
                return true
        }
        return false
    }

    // Where the screens and panels are read from, each when it is first shown.
    readonly property string views: "qrc:/qt/qml/Ondrika/Views/"

    // The first showing of the window starts the launch (once per process: the shell keeps count).
    readonly property bool windowShown: Window.window !== null && Window.window.visible
    onWindowShownChanged: if (windowShown) shell.shown()
    Component.onCompleted: if (windowShown) shell.shown()

    Rectangle {
        anchors.fill: parent
        color: Colors.canvas
    }

    ReaderScope {
        id: barScope
        anchors.left: parent.left
        anchors.right: parent.right
        height: bar.height
        hidden: root.behindModal

        TopBar {
            id: bar
            objectName: "topBar"
            anchors.left: parent.left
            anchors.right: parent.right
            shell: root.shell
            onSettingsRequested: root.settingsRequested(0)
        }
    }

    Item {
        id: routed
        objectName: "routedArea"
        anchors.top: barScope.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true

        // The room the error banner takes above the screen: its margin, itself and a gap below.
        readonly property real bannerRoom: errorBanner.shown ? banners.anchors.topMargin + errorBanner.height + 12 : 0

        // Whether a screen was built already: only the first one goes without its entrance.
        property bool started: false

        // The page and its banners, out of screen readers' reach while a panel is up.
        ReaderScope {
            objectName: "pageScope"
            anchors.fill: parent
            hidden: root.behindModal

            // Before the screen, so that Tab reaches the banner first, as it reads; drawn over it.
            Column {
                id: banners
                objectName: "banners"
                z: 1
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

            // One screen per route value: a new route builds a fresh one.
            Repeater {
                id: screens
                model: [root.shell.screenKey]

                delegate: Loader {
                    id: screen
                    objectName: "screen"
                    width: routed.width
                    opacity: 0
                    // Below the error banner while it shows, so the banner never lies over the title;
                    // 8 lower still until it has come in.
                    property real lift: 8
                    y: routed.bannerRoom + lift
                    height: routed.height - routed.bannerRoom
                    enabled: !root.shell.dimmed
                    // Each screen's file is read the first time its route is shown, not with the root.
                    readonly property url file: {
                        switch (root.shell.screen) {
                        case "home": return root.views + "conversation/HomeView.qml"
                        case "thread": return root.views + "conversation/ThreadView.qml"
                        case "picks": return root.views + "browse/PicksView.qml"
                        case "whales": return root.views + "bigmoney/BigMoneyScreen.qml"
                        case "portfolio": return root.views + "portfolio/PortfolioScreen.qml"
                        case "engine": return root.views + "portfolio/TrackRecordScreen.qml"
                        default: return root.views + "browse/ExploreView.qml"
                        }
                    }
                    function build() {
                        if (source.toString() !== file.toString())
                            setSource(file, { shell: root.shell })
                    }
                    onFileChanged: build()
                    // The screen the window opens on stands at once, so that the page is whole in its
                    // first frames; each screen a later route builds fades in while rising into place.
                    property bool entering: false
                    // Once in place, the screen moves smoothly when the banner takes or gives back room.
                    property bool placed: false
                    Component.onCompleted: {
                        build()
                        entering = routed.started
                        opacity = 1
                        lift = 0
                        placed = true
                        routed.started = true
                    }
                    onLoaded: Qt.callLater(root.takeLostFocus)
                    Connections {
                        target: screen.item
                        ignoreUnknownSignals: true
                        function onSettingsRequested(tab) { root.settingsRequested(tab || 0) }
                    }
                    Behavior on opacity {
                        enabled: screen.entering
                        SpringAnimation { spring: Motion.snappy.spring; damping: Motion.snappy.damping; epsilon: 0.005 }
                    }
                    Behavior on y {
                        enabled: screen.entering || screen.placed
                        SpringAnimation { spring: Motion.snappy.spring; damping: Motion.snappy.damping; epsilon: Motion.snappy.epsilon }
                    }
                }
            }
        }

        Rectangle {
            id: dim
            objectName: "dim"
            z: 2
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

        // The panel of the state, keyed by its request, and any panel still sliding out: a new
        // request builds a fresh panel while the old one leaves. Each entry keeps the kind it was
        // opened with, so a leaving panel does not turn into the next one.
        ListModel {
            id: panels
        }
        function syncPanels() {
            const key = root.shell.panelKey
            let shown = false
            let open = false
            for (let i = 0; i < panels.count; ++i) {
                const entry = panels.get(i)
                if (!entry.leaving)
                    open = true
                if (entry.key === key && !entry.leaving)
                    shown = true
                else if (!entry.leaving)
                    panels.setProperty(i, "leaving", true)
            }
            // The control that opened the first panel gets the keyboard back when the last closes.
            if (key === "" && open)
                panelFocus.giveBack()
            if (key !== "" && !shown)
                panels.append({ key: key, kind: root.shell.panel, leaving: false, gone: false })
        }
        FocusReturn {
            id: panelFocus
        }
        // The control that holds the keyboard while no panel is open. Opening a panel disables the
        // page under it, which takes the focus from the control that asked for it before the panel
        // is built; a closing panel leaves it with the window until it is given back.
        readonly property Item pageFocus: Window.activeFocusItem
        onPageFocusChanged: {
            if (pageFocus !== null && pageFocus.activeFocusOnTab && !root.behindModal)
                panelFocus.held = pageFocus
        }
        // Out of the delegates' own handlers: a delegate is not destroyed while it runs one.
        function dropGonePanels() {
            for (let i = panels.count - 1; i >= 0; --i) {
                if (panels.get(i).gone)
                    panels.remove(i)
            }
        }
        Connections {
            target: root.shell
            function onPanelKeyChanged() { routed.syncPanels() }
        }
        Component.onCompleted: syncPanels()

        Repeater {
            model: panels

            delegate: FocusScope {
                id: sidePanel
                objectName: "sidePanel"
                z: 2
                readonly property string kind: model.kind
                readonly property string key: model.key
                // Slides in from beyond the trailing edge once built, and back out when closed.
                readonly property bool leaving: model.leaving
                readonly property bool away: !entered || leaving
                property bool entered: false
                width: 400
                height: routed.height
                x: away ? routed.width : routed.width - width
                enabled: !leaving
                Component.onCompleted: {
                    entered = true
                    forceActiveFocus()
                }
                Keys.onEscapePressed: root.shell.closePanels()
                function leaveWhenOut() {
                    if (leaving && x >= routed.width) {
                        panels.setProperty(index, "gone", true)
                        Qt.callLater(routed.dropGonePanels)
                    }
                }
                onLeavingChanged: leaveWhenOut()
                onXChanged: leaveWhenOut()
                Behavior on x {
                    SpringAnimation { spring: Motion.snappy.spring; damping: Motion.snappy.damping; epsilon: Motion.snappy.epsilon }
                }

                Loader {
                    id: panelContent
                    objectName: "panelContent"
                    anchors.fill: parent
                    Component.onCompleted: {
                        switch (sidePanel.kind) {
                        case "buy": setSource(root.views + "trading/BuyPanelView.qml", { shell: root.shell }); break
                        case "sell": setSource(root.views + "trading/SellPanelView.qml", { shell: root.shell }); break
                        default: setSource(root.views + "collect/CollectPanel.qml", { shell: root.shell })
                        }
                    }
                    Connections {
                        target: panelContent.item
                        ignoreUnknownSignals: true
                        function onSettingsRequested(tab) { root.settingsRequested(tab || 0) }
                    }
                }
            }
        }
    }

    OnboardingSheet {
        id: onboarding
        shell: root.shell
    }
}
