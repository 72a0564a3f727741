import QtQuick
import QtQuick.Controls as C
import QtQuick.Layouts
import QtQuick.Templates as T
import QtQuick.Window
import Ondrika.Design
import Ondrika.Pieces
import Ondrika.State

// The menu-bar popover, the content of the tray's popup, 360 wide: the header with the AI status,
// the last update and the refresh; the ask field; three count tiles; the user's positions (or the
// prompt to add a wallet), watched markets with their pins, price mistakes, picks, the practice
// portfolio and followed wallets' trades; what the menu bar shows; Open, Check wallets and Quit.
// Every value and action is the presenter's; opening the popup refreshes what is stale.
Rectangle {
    id: popover

    // The frame's shell (its state feeds the presenter), or a presenter handed in whole.
    property var shell: null
    property MenuBarPresenter menu: MenuBarPresenter {
        state: popover.shell ? popover.shell.state : null
    }

    function tone(name) {
        return name === "yellow" || name === "lilac" ? Pastel[name] : Colors[name]
    }

    implicitWidth: 360
    implicitHeight: content.implicitHeight + 32
    width: 360
    color: Colors.canvas
    border.width: 1
    border.color: Colors.stroke
    radius: 12

    // Each opening of the popup's window refreshes the markets and the ticker when they are stale.
    readonly property bool windowShown: Window.window !== null && Window.window.visible
    onWindowShownChanged: if (windowShown) menu.opened()
    Component.onCompleted: if (windowShown) menu.opened()

    Shortcut {
        sequence: "Ctrl+O"
        onActivated: popover.menu.show("")
    }
    Shortcut {
        sequence: "Ctrl+Q"
        onActivated: popover.menu.quit()
    }

    // A section: its caption over its rows.
    component Section: ColumnLayout {
        property string title
        default property alias rows: body.data
        Layout.fillWidth: true
        spacing: 8
        SectionLabel {
            Layout.fillWidth: true
            text: parent.title
        }
        ColumnLayout {
            id: body
            Layout.fillWidth: true
            spacing: 8
        }
    }

    component Chip: Rectangle {
        property alias text: chipText.text
        implicitWidth: chipText.implicitWidth + 16
        implicitHeight: chipText.implicitHeight + 6
        radius: height / 2
        ReadText {
            id: chipText
            anchors.centerIn: parent
            textFormat: Text.PlainText
            font.family: Typo.figures
            font.pixelSize: 11
            font.weight: Font.DemiBold
            color: Colors.onAccent
        }
    }

    // A thin bar: the track across, the fill at least 3 wide.
    component Bar: Item {
        property real value: 0
        Layout.fillWidth: true
        implicitHeight: 4
        Rectangle {
            anchors.fill: parent
            radius: 2
            color: Colors.raised
        }
        Rectangle {
            objectName: "barFill"
            height: parent.height
            width: popover.menu.barFill(parent.value, parent.width)
            radius: 2
            color: Colors.accent
        }
    }

    // A market's letter on a raised square, under its picture when it has one.
    component Thumb: Rectangle {
        property string letter
        property url picture
        implicitWidth: 28
        implicitHeight: 28
        radius: 7
        color: Colors.raised
        Text {
            anchors.centerIn: parent
            text: parent.letter
            textFormat: Text.PlainText
            font.family: Typo.family
            font.pixelSize: 12
            font.weight: Font.Bold
            color: Colors.muted
        }
        MarketPicture {
            anchors.fill: parent
            radius: 7
            source: parent.picture
            active: parent.visible && parent.Window.window !== null
        }
    }

    // A plain row: the title, then what trails it; the whole row answers clicks. It is read as its
    // title and `detail`, the words or figure that trail it.
    component PlainRow: Pressable {
        id: plainRow
        property string title
        property string detail
        property Component trailing
        Layout.fillWidth: true
        implicitWidth: implicitContentWidth + leftPadding + rightPadding
        implicitHeight: implicitContentHeight + topPadding + bottomPadding
        ringRadius: 6
        text: detail !== "" ? title + ", " + detail : title
        contentItem: RowLayout {
            spacing: 10
            ElidedText {
                Layout.fillWidth: true
                text: plainRow.title
                font: Typo.small
                color: Colors.text
                maximumLineCount: 1
            }
            Loader {
                Layout.leftMargin: 8
                sourceComponent: plainRow.trailing
            }
        }
    }

    component Tile: Pressable {
        id: tile
        property string symbol
        property string value
        property string label
        property color fill
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        implicitWidth: implicitContentWidth + leftPadding + rightPadding
        implicitHeight: implicitContentHeight + topPadding + bottomPadding
        ringRadius: 12
        text: label + ": " + value
        padding: 10
        background: Rectangle {
            radius: 12
            color: tile.fill
        }
        contentItem: ColumnLayout {
            spacing: 6
            Icon {
                Layout.alignment: Qt.AlignLeft
                name: tile.symbol
                size: 11
                font.weight: Font.Bold
                color: Colors.onAccent
            }
            ReadText {
                objectName: "tileValue"
                text: tile.value
                textFormat: Text.PlainText
                font.family: Typo.figures
                font.pixelSize: 22
                font.weight: Font.DemiBold
                color: Colors.onAccent
            }
            Text {
                Layout.fillWidth: true
                text: tile.label
                textFormat: Text.PlainText
                font.family: Typo.family
                font.pixelSize: 11
                font.weight: Font.Medium
                color: Colors.onAccent
                opacity: 0.7
                elide: Text.ElideRight
            }
        }
    }

    component FooterButton: Pressable {
        id: footerButton
        ringRadius: 6
        implicitWidth: implicitContentWidth + leftPadding + rightPadding
        implicitHeight: implicitContentHeight + topPadding + bottomPadding
        contentItem: Text {
            text: footerButton.text
            textFormat: Text.PlainText
            font: Typo.small
            color: footerButton.highlighted ? Colors.text : Colors.muted
        }
    }

    ColumnLayout {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 16
        spacing: 14

        // Header
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            BrandMark {
                size: 18
                implicitWidth: 18
                implicitHeight: 18
            }
            Text {
                text: "Ondrika"
                textFormat: Text.PlainText
                font.family: Typo.family
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: Colors.text
            }
            Rectangle {
                objectName: "aiDot"
                Layout.leftMargin: 4
                implicitWidth: 6
                implicitHeight: 6
                radius: 3
                color: popover.menu.aiReady ? Colors.positive : Colors.faint
            }
            ReadText {
                objectName: "aiText"
                text: popover.menu.aiText
                textFormat: Text.PlainText
                font: Typo.caption
                color: Colors.muted
            }
            Item { Layout.fillWidth: true }
            ReadText {
                objectName: "updated"
                visible: text !== ""
                text: popover.menu.updatedText
                textFormat: Text.PlainText
                font: Typo.caption
                color: Colors.faint
            }
            Pressable {
                id: refresh
                objectName: "refresh"
                text: "Refresh"
                help: "Refresh prices and positions"
                ringRadius: 6
                implicitWidth: 20
                implicitHeight: 20
                onClicked: popover.menu.refresh()
                contentItem: Icon {
                    name: "arrow.clockwise"
                    size: 11
                    font.weight: Font.DemiBold
                    color: Colors.muted
                    rotation: popover.menu.refreshing ? 180 : 0
                    Behavior on rotation {
                        NumberAnimation { duration: 400; easing.type: Easing.InOutQuad }
                    }
                }
            }
        }

        // The menu bar's line (the icon's tooltip says it too), unless it is the profit shown below.
        ReadText {
            objectName: "menuBarText"
            Layout.fillWidth: true
            visible: text !== ""
            text: popover.menu.headerLine
            textFormat: Text.PlainText
            font.family: Typo.figures
            font.pixelSize: 12
            color: Colors.text
            elide: Text.ElideRight
        }

        // Ask field
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: askRow.implicitHeight + 18
            radius: height / 2
            color: Colors.surface
            border.width: 1
            border.color: askField.activeFocus ? Colors.accent : "transparent"
            // The field's hint, over it while it is empty.
            ReadText {
                x: askRow.x + askField.x
                width: askField.width
                anchors.verticalCenter: parent.verticalCenter
                visible: askField.length === 0 && askField.preeditText === ""
                text: askField.placeholderText
                textFormat: Text.PlainText
                font: Typo.small
                color: Colors.faint
                elide: Text.ElideRight
            }
            RowLayout {
                id: askRow
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                spacing: 8
                Icon {
                    name: "magnifyingglass"
                    size: 12
                    color: Colors.faint
                }
                T.TextField {
                    id: askField
                    objectName: "askField"
                    Layout.fillWidth: true
                    // Qt's bare field has no size of its own: the height of its line.
                    implicitHeight: contentHeight + topPadding + bottomPadding
                    font: Typo.small
                    color: Colors.text
                    placeholderText: "Paste a link or ask about any market\u2026"
                    placeholderTextColor: Colors.faint
                    selectByMouse: true
                    Accessible.name: "Ask about a market"
                    onAccepted: {
                        const question = text
                        text = ""
                        popover.menu.ask(question)
                    }
                }
            }
        }

        // Tiles
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Tile {
                objectName: "tileWatching"
                symbol: "eye.fill"
                value: popover.menu.watchingCount
                label: "Watching"
                fill: Pastel.mint
                onClicked: popover.menu.show("home")
            }
            Tile {
                objectName: "tilePicks"
                symbol: "scope"
                value: popover.menu.picksCount
                label: "Picks today"
                fill: Pastel.yellow
                onClicked: popover.menu.show("picks")
            }
            Tile {
                objectName: "tileMistakes"
                symbol: "exclamationmark.triangle.fill"
                value: popover.menu.mistakesCount
                label: "Mistakes"
                fill: Pastel.lilac
                onClicked: popover.menu.show("picks")
            }
        }

        // Wallet prompt
        Pressable {
            id: walletPrompt
            objectName: "walletPrompt"
            implicitWidth: implicitContentWidth + leftPadding + rightPadding
            implicitHeight: implicitContentHeight + topPadding + bottomPadding
            Layout.fillWidth: true
            visible: !popover.menu.hasWallet
            text: "See your positions here. Add your Polymarket wallet"
            ringRadius: 12
            padding: 10
            onClicked: popover.menu.show("portfolio")
            background: Rectangle {
                radius: 12
                color: Colors.surface
            }
            contentItem: RowLayout {
                spacing: 10
                Rectangle {
                    implicitWidth: 30
                    implicitHeight: 30
                    radius: 8
                    color: Colors.accent
                    Icon {
                        anchors.centerIn: parent
                        name: "wallet.pass.fill"
                        size: 13
                        color: Colors.onAccent
                    }
                }
                ColumnLayout {
                    spacing: 1
                    Text {
                        text: "See your positions here"
                        textFormat: Text.PlainText
                        font.family: Typo.small.family
                        font.pixelSize: Typo.small.pixelSize
                        font.weight: Font.DemiBold
                        color: Colors.text
                    }
                    Text {
                        text: "Add your Polymarket wallet"
                        textFormat: Text.PlainText
                        font: Typo.caption
                        color: Colors.muted
                    }
                }
                Item { Layout.fillWidth: true }
                Icon {
                    name: "chevron.right"
                    size: 10
                    color: Colors.faint
                }
            }
        }

        Section {
            objectName: "positionsSection"
            title: "Your positions"
            visible: popover.menu.hasWallet
            ReadText {
                objectName: "positionsMessage"
                Layout.fillWidth: true
                visible: text !== ""
                text: popover.menu.positionsMessage
                textFormat: Text.PlainText
                font: Typo.small
                color: Colors.muted
                wrapMode: Text.Wrap
            }
            RowLayout {
                Layout.fillWidth: true
                visible: popover.menu.positionsMessage === ""
                spacing: 8
                ReadText {
                    objectName: "positionsValue"
                    text: popover.menu.positionsValue
                    textFormat: Text.PlainText
                    font.family: Typo.figures
                    font.pixelSize: 24
                    font.weight: Font.DemiBold
                    color: Colors.text
                }
                Chip {
                    objectName: "positionsProfit"
                    text: popover.menu.positionsProfit
                    color: popover.tone(popover.menu.positionsTone)
                }
                Item { Layout.fillWidth: true }
                ReadText {
                    objectName: "positionsCount"
                    text: popover.menu.positionsCount
                    textFormat: Text.PlainText
                    font: Typo.caption
                    color: Colors.muted
                }
            }
            Repeater {
                model: popover.menu.positions
                delegate: Pressable {
                    id: position
                    required property var modelData
                    required property int index
                    objectName: "positionRow"
                    implicitWidth: implicitContentWidth + leftPadding + rightPadding
                    implicitHeight: implicitContentHeight + topPadding + bottomPadding
                    Layout.fillWidth: true
                    // A screen reader reads nothing of the row but its name: its figure too.
                    text: [modelData.title, modelData.percent].filter(part => !!part).join(", ")
                    ringRadius: 6
                    onClicked: popover.menu.openPosition(index)
                    contentItem: ColumnLayout {
                        spacing: 5
                        RowLayout {
                            ElidedText {
                                Layout.fillWidth: true
                                text: position.modelData.title
                                font: Typo.small
                                color: Colors.text
                            }
                            ReadText {
                                objectName: "positionPercent"
                                Layout.leftMargin: 8
                                text: position.modelData.percent
                                textFormat: Text.PlainText
                                font.family: Typo.figures
                                font.pixelSize: Typo.small.pixelSize
                                font.weight: Font.DemiBold
                                color: popover.tone(position.modelData.tone)
                            }
                        }
                        Bar { value: position.modelData.bar }
                    }
                }
            }
        }

        Section {
            objectName: "watchingSection"
            title: "Watching"
            visible: popover.menu.watching.length > 0
            Repeater {
                model: popover.menu.watching
                delegate: RowLayout {
                    id: watched
                    required property var modelData
                    required property int index
                    objectName: "watchedRow"
                    Layout.fillWidth: true
                    spacing: 10
                    Pressable {
                        objectName: "watchedMarket"
                        implicitWidth: implicitContentWidth + leftPadding + rightPadding
                        implicitHeight: implicitContentHeight + topPadding + bottomPadding
                        Layout.fillWidth: true
                        // A screen reader reads nothing of the row but its name: its price and move too.
                        text: [watched.modelData.title, watched.modelData.price, watched.modelData.move].filter(part => !!part).join(", ")
                        ringRadius: 6
                        onClicked: popover.menu.openWatched(watched.index)
                        contentItem: RowLayout {
                            spacing: 10
                            Thumb {
                                letter: watched.modelData.letter
                                picture: watched.modelData.picture
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 5
                                ElidedText {
                                    Layout.fillWidth: true
                                    text: watched.modelData.title
                                    font: Typo.small
                                    color: Colors.text
                                }
                                Bar { value: watched.modelData.bar }
                            }
                            ColumnLayout {
                                Layout.preferredWidth: 44
                                spacing: 2
                                ReadText {
                                    objectName: "watchedPrice"
                                    Layout.alignment: Qt.AlignRight
                                    text: watched.modelData.price
                                    textFormat: Text.PlainText
                                    font.family: Typo.figures
                                    font.pixelSize: 15
                                    font.weight: Font.DemiBold
                                    color: Colors.text
                                }
                                ReadText {
                                    objectName: "watchedMove"
                                    Layout.alignment: Qt.AlignRight
                                    visible: text !== ""
                                    text: watched.modelData.move
                                    textFormat: Text.PlainText
                                    font.family: Typo.figures
                                    font.pixelSize: 10
                                    font.weight: Font.Bold
                                    color: popover.tone(watched.modelData.moveTone)
                                }
                            }
                        }
                    }
                    Pressable {
                        objectName: "pin"
                        text: watched.modelData.pinTip
                        help: watched.modelData.pinTip
                        ringRadius: 6
                        implicitWidth: 18
                        implicitHeight: 18
                        onClicked: popover.menu.togglePin(watched.index)
                        contentItem: Icon {
                            name: watched.modelData.pinned ? "pin.fill" : "pin"
                            size: 10
                            font.weight: Font.DemiBold
                            color: watched.modelData.pinned ? Colors.accent : Colors.faint
                        }
                    }
                }
            }
        }

        Section {
            objectName: "mistakesSection"
            title: "Price mistakes"
            visible: popover.menu.mistakes.length > 0
            Repeater {
                model: popover.menu.mistakes
                delegate: PlainRow {
                    id: mistake
                    required property var modelData
                    objectName: "mistakeRow"
                    title: modelData.title
                    detail: modelData.chip
                    onClicked: popover.menu.show("picks")
                    trailing: Chip {
                        text: mistake.modelData.chip
                        color: Colors.positive
                    }
                }
            }
        }

        Section {
            objectName: "picksSection"
            title: "Today's picks"
            visible: popover.menu.picks.length > 0
            Repeater {
                model: popover.menu.picks
                delegate: Pressable {
                    id: pick
                    required property var modelData
                    required property int index
                    objectName: "pickRow"
                    implicitWidth: implicitContentWidth + leftPadding + rightPadding
                    implicitHeight: implicitContentHeight + topPadding + bottomPadding
                    Layout.fillWidth: true
                    text: modelData.title + ", " + modelData.chip
                    ringRadius: 6
                    onClicked: popover.menu.openPick(index)
                    contentItem: RowLayout {
                        spacing: 10
                        Thumb {
                            letter: pick.modelData.letter
                            picture: pick.modelData.picture
                        }
                        ElidedText {
                            Layout.fillWidth: true
                            text: pick.modelData.title
                            font: Typo.small
                            color: Colors.text
                        }
                        Chip {
                            Layout.leftMargin: 8
                            text: pick.modelData.chip
                            color: popover.tone(pick.modelData.tone)
                        }
                    }
                }
            }
        }

        Section {
            objectName: "practiceSection"
            title: "Practice portfolio"
            visible: popover.menu.practiceShown
            PlainRow {
                objectName: "practiceRow"
                title: popover.menu.practiceTitle
                detail: popover.menu.practiceValue
                onClicked: popover.menu.show("portfolio")
                trailing: Text {
                    text: popover.menu.practiceValue
                    textFormat: Text.PlainText
                    font.family: Typo.figures
                    font.pixelSize: Typo.small.pixelSize
                    color: popover.tone(popover.menu.practiceTone)
                }
            }
        }

        Section {
            objectName: "walletsSection"
            title: "Wallets you follow"
            visible: popover.menu.walletsShown
            ReadText {
                objectName: "tradesMessage"
                Layout.fillWidth: true
                visible: text !== ""
                text: popover.menu.tradesMessage
                textFormat: Text.PlainText
                font: Typo.small
                color: Colors.muted
            }
            Repeater {
                model: popover.menu.trades
                delegate: PlainRow {
                    id: trade
                    required property var modelData
                    objectName: "tradeRow"
                    title: modelData.title
                    detail: modelData.amount
                    onClicked: popover.menu.show("whales")
                    trailing: Text {
                        text: trade.modelData.amount
                        textFormat: Text.PlainText
                        font.family: Typo.figures
                        font.pixelSize: Typo.small.pixelSize
                        font.weight: Font.DemiBold
                        color: Colors.text
                    }
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Colors.stroke
        }

        // What the menu bar shows
        RowLayout {
            Layout.fillWidth: true
            spacing: 6
            Text {
                text: "Menu bar shows"
                textFormat: Text.PlainText
                font: Typo.caption
                color: Colors.muted
            }
            C.ComboBox {
                id: mode
                objectName: "modePicker"
                model: popover.menu.modes
                currentIndex: popover.menu.modeIndex
                font: Typo.caption
                Accessible.name: "Menu bar shows"
                implicitHeight: 26
                background: Rectangle {
                    radius: 6
                    color: Colors.surface
                    border.width: 1
                    border.color: mode.visualFocus ? Colors.accent : Colors.stroke
                }
                contentItem: Text {
                    leftPadding: 8
                    rightPadding: 20
                    verticalAlignment: Text.AlignVCenter
                    text: mode.displayText
                    textFormat: Text.PlainText
                    font: Typo.caption
                    color: Colors.text
                }
                indicator: Text {
                    x: mode.width - width - 8
                    anchors.verticalCenter: parent.verticalCenter
                    text: "\u25BE"
                    textFormat: Text.PlainText
                    font: Typo.caption
                    color: Colors.muted
                }
                onActivated: index => popover.menu.setMode(index)
            }
            Item { Layout.fillWidth: true }
        }

        // Footer
        RowLayout {
            Layout.fillWidth: true
            spacing: 14
            FooterButton {
                objectName: "openMain"
                text: "Open Ondrika"
                help: "Open Ondrika (Ctrl+O)"
                onClicked: popover.menu.show("")
            }
            FooterButton {
                objectName: "checkWallets"
                text: "Check wallets"
                onClicked: popover.menu.checkWallets()
            }
            Item { Layout.fillWidth: true }
            FooterButton {
                objectName: "quit"
                text: "Quit"
                help: "Quit (Ctrl+Q)"
                onClicked: popover.menu.quit()
            }
        }
    }
}
