pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Ondrika.Design
import Ondrika.Pieces
import Ondrika.State

// The daily picks: the header with the button that starts a pass, the stale banner, three
// headline tiles, the price mistakes, then the running pass's progress, the shortlist or the
// empty state. Everything shown comes from the presenter; the buttons call it.
PageFrame {
    id: view

    required property var shell

    title: picks.title
    subtitle: picks.subtitle
    trailing: PillButton {
        objectName: "picksButton"
        title: picks.buttonTitle
        icon.name: "scope"
        prominent: true
        enabled: !picks.running
        onClicked: picks.refresh()
    }

    PicksPresenter {
        id: picks
        objectName: "picks"
        state: view.shell ? view.shell.state : null
    }
    BrowseTones { id: tones }

    PicksStaleBanner {
        objectName: "staleBanner"
        visible: picks.stale
        text: picks.staleText
        busy: picks.running
        onRun: picks.refresh()
    }

    RowLayout {
        objectName: "picksTiles"
        Layout.fillWidth: true
        spacing: 14

        Repeater {
            model: picks.tiles

            TicketTile {
                required property var modelData
                label: modelData.label
                value: modelData.value
                caption: modelData.caption
                color: tones.color(modelData.tone)
                symbol: modelData.symbol
            }
        }
    }

    OpportunitiesPanel {
        objectName: "mistakes"
        Layout.fillWidth: true
        shell: view.shell
    }

    InfoPanel {
        objectName: "readingMarkets"
        visible: picks.running
        title: "Reading markets"
        trailing: PulseDot { color: Colors.accent; size: 8; visible: picks.running }

        ColumnLayout {
            width: parent.width
            spacing: 10

            LimeBar {
                Layout.fillWidth: true
                p: picks.progressFill
                active: true
            }
            TextShimmer {
                objectName: "progressText"
                Layout.fillWidth: true
                text: picks.progressText
                font: Typo.small
                base: Colors.muted
                highlight: Colors.text
            }
        }
    }

    PaperPanel {
        objectName: "shortlist"
        visible: !picks.running && picks.hasPicks
        title: picks.shortlistTitle
        count: picks.liveCount

        ColumnLayout {
            width: parent.width
            spacing: 6

            Repeater {
                model: picks.rows

                PicksRow {
                    required property var modelData
                    required property int index
                    Layout.fillWidth: true
                    row: modelData
                    chipColor: tones.color(modelData.chipTone)
                    onOpen: picks.openPick(index)
                    onBet: picks.bet(index)
                }
            }
            ReadText {
                Layout.fillWidth: true
                Layout.topMargin: 6
                text: "Each pick names the side to bet, its price, how confident the call is, and what could go wrong (open it to see). Picks are AI calls, not guarantees, and every one is graded when its market settles."
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Typo.caption
                color: Colors.inkMuted
            }
        }
    }

    EmptyState {
        objectName: "picksEmpty"
        Layout.fillWidth: true
        visible: !picks.running && !picks.hasPicks
        icon: "scope"
        text: "Find today's picks: I read the ten most active markets closely and rank them, proven edges first, then where the news clearly points one way."
    }
}
