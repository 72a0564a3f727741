import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Ondrika.Design
import Ondrika.Pieces
import Ondrika.State

// The browse catalogue: every loaded market by topic and venue, or by typed search, as a lazy
// grid of cards under a header, the topic chips and, on Trending, the three headline tiles. The
// whole screen scrolls as the grid. A tap on a card, a bar or a tile starts its analysis. The
// keyboard meets the cards as one control: Tab stops once, on the current card, the arrow keys
// move between cards (the grid scrolls to them, building them as it goes), Return analyses the
// current card's market and Tab goes on past the grid. On an event's card Return takes the keyboard
// into its bars instead: the arrow keys walk them, Return analyses the bar's market and Escape goes
// back to the card.
Item {
    id: view

    required property var shell
    // The chosen venue's raw value; empty for every venue.
    property string venue: ""

    readonly property real columnWidth: Math.min(1080, width - 64)
    readonly property real cellWidth: (columnWidth + 16) / 3

    ExplorePresenter {
        id: explore
        objectName: "explore"
        state: view.shell ? view.shell.state : null
        venue: view.venue
    }
    BrowseTones { id: tones }

    // The header's controls come into view as the keyboard comes to them; the current card and the
    // link under the cards lie outside the grid and scroll it themselves.
    FocusInView {
        flickable: grid
    }

    GridView {
        id: grid
        objectName: "exploreGrid"
        x: (view.width - view.columnWidth) / 2
        width: view.columnWidth + 16
        height: view.height
        clip: false
        cellWidth: view.cellWidth
        cellHeight: 372 + 16
        model: explore.cardModel
        boundsBehavior: Flickable.StopAtBounds
        cacheBuffer: 400
        currentIndex: -1   // nothing is current: the grid never scrolls to follow an item
        header: headerRoom
        footer: footer

        T.ScrollBar.vertical: T.ScrollBar {
            parent: view
            x: view.width - width
            height: view.height
            policy: T.ScrollBar.AsNeeded
            padding: 2
            contentItem: Rectangle {
                implicitWidth: 6
                radius: 3
                color: Colors.faint
                opacity: 0.6
            }
        }

        delegate: Item {
            id: cell
            // The cell holds only its row of the card model and the card's kind: the card reads
            // the row's roles itself as it is built, so that a cell made in a key's frame reads
            // and converts none of them.
            required property int index
            required property var model
            required property string kind          // "ring" or "bars"
            // The cards that come in at the top of the grid (the screen's first, a new topic's
            // first) draw in one after another; a card scrolled into view, or brought by a key
            // typed in the search, is drawn at once. Taken when the card is made and kept for its
            // life.
            property bool drawIn: index < 9 && grid.atYBeginning && explore.revealCards
            Component.onCompleted: drawIn = drawIn

            // The card once it is whole, for the keyboard's stops over it.
            readonly property Item built: card.status === Loader.Ready ? card.item : null

            width: view.cellWidth
            height: 372 + 16

            // A card brought by a key typed in the search or scrolled into view is built in the
            // time between frames, so that a key's frame or a scroll's holds only the cells; the
            // cell shows nothing until its card is whole. The cards that draw in are built at once.
            Loader {
                id: card
                objectName: "exploreCard"
                width: view.cellWidth - 16
                height: 372
                asynchronous: !cell.drawIn
                visible: status === Loader.Ready
                sourceComponent: cell.kind === "bars" ? barsCard : ringCard
            }
            Loader {
                active: cell.drawIn
                sourceComponent: Reveal {
                    target: card
                    delay: cell.model.delay
                }
            }
            Component {
                id: ringCard
                ExploreRingCard {
                    // The grid's one stop takes the keyboard for every card.
                    focusPolicy: Qt.NoFocus
                    card: cell.model
                    drawIn: cell.drawIn
                    percentText: number => explore.percentText(number)
                    onAnalyse: market => explore.analyse(market)
                }
            }
            Component {
                id: barsCard
                ExploreBarsCard {
                    card: cell.model
                    drawIn: cell.drawIn
                    onAnalyse: market => explore.analyse(market)
                }
            }
        }
    }

    // The header scrolls with the cards but is not in the grid's content: it lies over the room
    // the grid keeps for it (headerRoom), where that room shows. When its height changes (the
    // tiles come and go with the topic and the search) the grid starts again from the top, in the
    // frame that changed it, and the header stays where it stood on the screen: inside the content,
    // or placed on the way, it would be moved and moved back in that frame, and the renderer would
    // draw all of it again.
    ColumnLayout {
        id: header
        objectName: "exploreHeader"
        parent: grid
        width: view.columnWidth
        spacing: 22

        // The room's height, set with the header's own.
        property real roomHeight: 0
        // Where the header stands while the room is made to fit and the grid goes back to its top.
        property bool held: false
        property real heldY: 0
        // Before the cards, for the keyboard and screen readers, as on the screen.
        Component.onCompleted: ItemOrder.putBefore(header, grid.contentItem)
        x: grid.headerItem ? grid.headerItem.x - grid.contentX : 0
        y: held ? heldY : grid.headerItem ? grid.headerItem.y - grid.contentY : 0
        onHeightChanged: {
            heldY = y
            held = true
            roomHeight = height
            // Not before the room is complete, when the grid is still making it.
            if (grid.headerItem && grid.headerItem.complete)
                grid.positionViewAtBeginning()
            else
                Qt.callLater(grid.positionViewAtBeginning)
            held = false
        }

        Item { Layout.preferredHeight: 22 }   // with the spacing, 44 above the header

        RowLayout {
            Layout.fillWidth: true
            spacing: 12

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 6

                Text {
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                    Layout.fillWidth: true
                    text: "Explore markets"
                    textFormat: Text.PlainText
                    font.family: Typo.family
                    font.pixelSize: 44
                    font.weight: Font.Light
                    font.letterSpacing: -0.8
                    color: Colors.text
                }
                Text {
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    Layout.fillWidth: true
                    text: "What Polymarket, Kalshi and Polymarket US think will happen, and what a share really costs after fees. Pick any card to analyse it."
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Typo.body
                    color: Colors.muted
                }
            }
            Item { Layout.minimumWidth: 16 }
            Rectangle {
                Layout.preferredWidth: 260
                Layout.preferredHeight: 40
                radius: 20
                color: Colors.surface

                Icon {
                    id: glass
                    x: 14
                    anchors.verticalCenter: parent.verticalCenter
                    name: "magnifyingglass"
                    size: 14
                    color: Colors.faint
                }
                TextInput {
                    id: field
                    objectName: "searchField"
                    activeFocusOnTab: true
                    anchors.left: glass.right
                    anchors.leftMargin: 8
                    anchors.right: parent.right
                    anchors.rightMargin: 14
                    anchors.verticalCenter: parent.verticalCenter
                    clip: true
                    font: Typo.body
                    color: Colors.text
                    selectByMouse: true
                    Accessible.role: Accessible.EditableText
                    Accessible.name: "Search markets"
                    text: explore.search
                    onTextEdited: explore.search = text

                    Text {
                        anchors.fill: parent
                        verticalAlignment: Text.AlignVCenter
                        visible: field.text === ""
                        text: "Search markets"
                        textFormat: Text.PlainText
                        font: Typo.body
                        color: Colors.faint
                    }
                }
            }
            PillSwitch {
                objectName: "venueSwitch"
                Accessible.name: "Venue"
                options: explore.venues
                selection: view.venue
                onSelectionChanged: view.venue = selection
            }
        }

        Flickable {
            objectName: "topicChips"
            Layout.fillWidth: true
            Layout.preferredHeight: chips.implicitHeight
            contentWidth: chips.implicitWidth
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            Row {
                id: chips
                spacing: 8
                // The topics are one set of options to a screen reader, apart from the venues.
                Accessible.role: Accessible.Grouping
                Accessible.name: "Topics"

                Repeater {
                    model: explore.topics

                    Option {
                        id: chip
                        implicitWidth: implicitContentWidth + leftPadding + rightPadding
                        implicitHeight: implicitContentHeight + topPadding + bottomPadding
                        required property var modelData
                        selected: modelData.value === explore.chosenChip
                        objectName: "chip"
                        text: modelData.label
                        leftPadding: 13
                        rightPadding: 13
                        topPadding: 7
                        bottomPadding: 7
                        onClicked: explore.chooseTopic(modelData.value)
                        background: Rectangle {
                            radius: height / 2
                            color: chip.selected ? Colors.paper : Colors.surface
                        }
                        contentItem: Row {
                            spacing: 6
                            Icon {
                                anchors.verticalCenter: parent.verticalCenter
                                name: chip.modelData.icon
                                size: 13
                                color: chip.selected ? Colors.ink : Colors.text
                            }
                            Text {
                                text: chip.modelData.label
                                textFormat: Text.PlainText
                                font.family: Typo.family
                                font.pixelSize: 13
                                font.weight: Font.Medium
                                color: chip.selected ? Colors.ink : Colors.text
                            }
                        }
                    }
                }
            }
        }

        ExploreSkeleton {
            objectName: "skeleton"
            Layout.fillWidth: true
            visible: explore.mode === "loading"
        }

        EmptyState {
            objectName: "emptyState"
            Layout.fillWidth: true
            visible: explore.mode === "empty"
            icon: "square.grid.2x2"
            text: "Nothing here right now. Try another topic, or show decided markets."
        }

        RowLayout {
            objectName: "heroTiles"
            Layout.fillWidth: true
            visible: explore.showTiles
            spacing: 14

            Repeater {
                model: explore.tiles

                TicketTile {
                    required property var modelData
                    objectName: "heroTile"
                    label: modelData.label
                    value: modelData.value
                    caption: modelData.title
                    color: tones.color(modelData.tone)
                    market: modelData.market
                    link: "Analyse →"
                    clickAction: () => explore.analyse(modelData.market)
                    Reveal {}
                }
            }
        }
        Item { Layout.preferredHeight: 0 }   // 22 between the last section and the grid
    }

    // The cards for the keyboard and screen readers, after the grid's header in the Tab order and
    // before the link under the cards: the current card's index, the one stop that stands over it
    // and the ring it shows while it holds the focus. It stays on the same index while the list
    // changes, within the cards there are.
    property int currentCard: 0
    readonly property int columns: Math.max(1, Math.round(grid.width / grid.cellWidth))

    Item {
        id: cards
        objectName: "exploreCards"
        x: grid.x
        width: grid.width
        height: view.height
        Accessible.role: Accessible.List
        Accessible.name: "Markets, " + grid.count + (grid.count === 1 ? " result" : " results")

        Item {
            id: current
            objectName: "exploreCurrentCard"
            readonly property int index: Math.min(view.currentCard, grid.count - 1)
            // The card's cell while the grid has built it (placed again as the grid scrolls).
            readonly property Item cell: {
                grid.contentY
                grid.count
                return index >= 0 ? grid.itemAtIndex(index) : null
            }
            readonly property point at: {
                grid.contentY
                return cell ? cell.mapToItem(cards, 0, 0) : Qt.point(0, 0)
            }
            x: at.x
            y: at.y
            width: cell ? view.cellWidth - 16 : 0
            height: cell ? 372 : 0
            activeFocusOnTab: grid.count > 0
            Accessible.role: Accessible.ListItem
            // The bars' list, read once for the card the keyboard stands on.
            readonly property var rungs: cell && cell.kind === "bars" ? cell.model.rungs : []
            Accessible.name: cell ? [cell.model.title, rungs.length > 0
                                     ? rungs[0].label + " " + rungs[0].percent
                                     : (cell.model.leadName + " " + cell.model.leadFigure).trim()].filter(part => part !== "").join(", ")
                                  : ""
            Accessible.focusable: true

            function move(by) {
                const to = Math.max(0, Math.min(grid.count - 1, index + by))
                if (to === index)
                    return
                view.currentCard = to
                grid.positionViewAtIndex(to, GridView.Contain)
            }
            // The current card is brought into view when the keyboard comes to it.
            onActiveFocusChanged: if (activeFocus && index >= 0) grid.positionViewAtIndex(index, GridView.Contain)
            Keys.onLeftPressed: move(-1)
            Keys.onRightPressed: move(1)
            Keys.onUpPressed: move(-view.columns)
            Keys.onDownPressed: move(view.columns)
            Keys.onShortcutOverride: event => event.accepted = event.key === Qt.Key_Return || event.key === Qt.Key_Enter
            Keys.onReturnPressed: open()
            Keys.onEnterPressed: open()

            // An event's card of more than one bar opens into its bars; any other card analyses
            // its market.
            readonly property bool hasBars: rungs.length > 1
            Accessible.description: hasBars ? "Return chooses one of its " + rungs.length + " outcomes" : ""
            function open() {
                if (!cell)
                    return
                if (hasBars)
                    currentBar.enter()
                else
                    explore.analyse(cell.model.market)
            }

            Rectangle {
                objectName: "focusRing"
                anchors.fill: parent
                anchors.margins: -3
                radius: 28 + 3
                color: "transparent"
                border.width: 2
                border.color: Colors.accent
                visible: current.activeFocus
            }
        }

        // The bar of the current event's card that the keyboard stands on while it walks the
        // bars; shown only then, and not a Tab stop (Shift+Tab goes back to the card).
        Item {
            id: currentBar
            objectName: "exploreCurrentBar"
            property int index: 0
            property bool walking: false
            readonly property var rungs: current.hasBars ? current.rungs : []
            readonly property var rung: walking && index < rungs.length ? rungs[index] : null
            // The bar's button while its card is built.
            readonly property Item button: rung && current.cell.built ? current.cell.built.rungAt(index) : null
            readonly property point at: {
                grid.contentY
                return button ? button.mapToItem(cards, 0, 0) : Qt.point(0, 0)
            }
            x: at.x
            y: at.y
            width: button ? button.width : 0
            height: button ? button.height : 0
            visible: rung !== null
            // Hidden, it would still stand in the screen reader's tree as a button with no name.
            Accessible.ignored: !visible
            Accessible.role: Accessible.Button
            Accessible.name: rung ? rung.label + " " + rung.percent : ""
            Accessible.description: rung ? rung.help : ""
            Accessible.focusable: true

            function enter() {
                index = 0
                walking = true
                forceActiveFocus(Qt.OtherFocusReason)
            }
            function move(by) {
                index = Math.max(0, Math.min(rungs.length - 1, index + by))
            }
            // Leaving the bars in any way ends the walk; a card that stops being an event's (the
            // list changed under it) gives the keyboard back to the card.
            onActiveFocusChanged: if (!activeFocus) walking = false
            onRungChanged: if (!rung && activeFocus) current.forceActiveFocus(Qt.OtherFocusReason)
            Keys.onLeftPressed: move(-1)
            Keys.onRightPressed: move(1)
            Keys.onUpPressed: {}
            Keys.onDownPressed: {}
            Keys.onShortcutOverride: event => event.accepted = [Qt.Key_Return, Qt.Key_Enter, Qt.Key_Escape].includes(event.key)
            Keys.onReturnPressed: if (rung) explore.analyse(rung.market)
            Keys.onEnterPressed: if (rung) explore.analyse(rung.market)
            Keys.onEscapePressed: current.forceActiveFocus(Qt.OtherFocusReason)

            Rectangle {
                objectName: "focusRing"
                anchors.fill: parent
                anchors.margins: -3
                radius: 8 + 3
                color: "transparent"
                border.width: 2
                border.color: Colors.accent
                visible: currentBar.activeFocus
            }
        }
    }

    Component {
        id: headerRoom

        Item {
            width: view.columnWidth
            height: header.roomHeight
            property bool complete: false
            Component.onCompleted: complete = true
        }
    }

    // The footer keeps the room; the link lies over it as a sibling after the grid, so that Tab
    // reaches it after the cards: the grid's own footer would come before them.
    Component {
        id: footer

        Item {
            width: view.columnWidth
            height: reveal.visible ? reveal.height + 46 : 46
        }
    }

    Pressable {
        id: reveal
        x: grid.x
        y: grid.footerItem ? grid.footerItem.y - grid.contentY + 6 : 0
        implicitWidth: implicitContentWidth + leftPadding + rightPadding
        implicitHeight: implicitContentHeight + topPadding + bottomPadding
        objectName: "showDecided"
        visible: explore.hiddenCount > 0 && grid.footerItem !== null
        text: explore.hiddenText
        onClicked: explore.showDecided = true
        // It lies over the grid's footer: the keyboard coming to it brings the grid's end into view.
        // The first move builds the last rows, which finds where the footer truly lies; the second
        // goes there.
        onActiveFocusChanged: {
            if (activeFocus) {
                grid.positionViewAtEnd()
                grid.positionViewAtEnd()
            }
        }
        contentItem: Text {
            text: reveal.text
            textFormat: Text.PlainText
            font.family: Typo.small.family
            font.pixelSize: Typo.small.pixelSize
            font.underline: true
            color: Colors.muted
        }
    }
}
