import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Ondrika.Design
import Ondrika.Pieces
import Ondrika.State
import Ondrika.Views

// The Portfolio: the practice account's figures, the winnings to collect, the watched wallet's
// positions, and the practice positions with their sell or close and the start over.
PageFrame {
    id: page

    required property var shell

    title: "Portfolio"
    subtitle: "Your real Polymarket positions, checked and watched, and $1,000 of pretend money to practise with. Paper trades settle automatically when markets resolve, and are valued at the price you could sell at now."

    PortfolioPresenter {
        id: portfolio
        state: page.shell.state
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: Spacing.block
        Repeater {
            model: portfolio.tiles
            delegate: TicketTile {
                required property var modelData
                required property int index
                objectName: "portfolioTile"
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
                label: modelData.label
                value: modelData.value
                caption: modelData.caption
                keepsFiller: modelData.kept === true
                color: [Pastel.mint, Pastel.yellow, Pastel.lilac][index]
                symbol: ["chart.pie", "banknote", "scope"][index]
            }
        }
    }

    WinningsCard {
        Layout.fillWidth: true
        shell: page.shell
    }

    WalletPositionsPanel {
        Layout.fillWidth: true
        shell: page.shell
    }

    EmptyState {
        objectName: "portfolioEmpty"
        visible: portfolio.count === 0
        Layout.fillWidth: true
        icon: "chart.pie"
        text: "Nothing here yet. Paper-trade a pick, or turn on copying for a wallet you follow."
    }

    PaperPanel {
        objectName: "practicePositions"
        visible: portfolio.count > 0
        title: "Positions"
        count: portfolio.count

        // Lazy: only the rows in view are built, however long the ledger grows. Longer than its
        // box, it shows its scroll bar from the start, so the rows below are not taken for absent.
        ListView {
            id: positions
            objectName: "practiceList"
            Layout.fillWidth: true
            implicitHeight: Math.min(contentHeight, 620)
            interactive: contentHeight > height
            clip: true
            model: portfolio.positions

            T.ScrollBar.vertical: T.ScrollBar {
                id: practiceScroll
                objectName: "practiceScrollBar"
                parent: positions
                x: positions.width - width
                height: positions.height
                implicitWidth: implicitContentWidth + leftPadding + rightPadding
                policy: T.ScrollBar.AsNeeded
                padding: 2
                contentItem: Rectangle {
                    implicitWidth: 6
                    radius: 3
                    color: Colors.inkMuted
                    opacity: practiceScroll.size < 1 ? 1 : 0
                }
            }
            delegate: PaperRow {
                id: practiceRow
                required property string positionID
                required subtitle
                required value
                required chip
                required property string chipTone
                required property string symbol
                required property bool clickable
                objectName: "practiceRow"
                width: positions.width
                chipColor: chipTone === "pink" ? Colors.pink : chipTone === "inkLine" ? Colors.inkLine : Colors.accent
                clickAction: clickable ? function() { portfolio.act(positionID) } : null
                leading: Component {
                    Rectangle {
                        implicitWidth: 34
                        implicitHeight: 34
                        radius: 17
                        color: Colors.ink
                        Icon {
                            anchors.centerIn: parent
                            name: practiceRow.symbol
                            size: 12
                            color: Colors.paper
                        }
                    }
                }
            }
        }
    }

    Pressable {
        objectName: "startOver"
        visible: portfolio.count > 0
        text: "Start over with $1,000"
        implicitWidth: implicitContentWidth
        implicitHeight: implicitContentHeight
        onClicked: portfolio.startOver()
        contentItem: Text {
            text: "Start over with $1,000"
            textFormat: Text.PlainText
            font: Typo.small
            color: Colors.faint
        }
    }
}
