import QtQuick
import QtQuick.Layouts
import Ondrika.Design
import Ondrika.Pieces

// The shared pieces on one page: figure tiles, statistic tiles, an info panel, a paper panel with
// rows at rest and under the pointer, change badges, game tags, lime bars and the pill switch.
Item {
    id: gallery

    property var politics
    property var crypto
    property var sports
    property var liveGame
    property var endedGame
    property var gameToday
    property string period: "week"

    ColumnLayout {
        x: 32
        y: 28
        width: gallery.width - 64
        spacing: 22

        SectionLabel { text: "Figure tiles" }
        RowLayout {
            Layout.fillWidth: true
            spacing: 14

            TicketTile {
                Layout.preferredWidth: 1
                label: "Biggest edge"
                value: "+12¢"
                caption: "Will the Senate pass the budget bill before the recess?"
                color: Pastel.mint
                market: gallery.politics
                link: "Open analysis"
                clickAction: () => {}
            }
            TicketTile {
                Layout.preferredWidth: 1
                label: "Practice balance"
                value: "$10,482.50"
                caption: "Up $482.50 since you started, over 14 trades in three weeks of practice, with more to read"
                color: Pastel.yellow
                symbol: "wallet.pass.fill"
            }
            TicketTile {
                Layout.preferredWidth: 1
                label: "Hit rate"
                value: "64%"
                caption: "Of 25 graded calls"
                color: Pastel.lilac
            }
            TicketTile {
                Layout.preferredWidth: 1
                label: "Nothing yet"
                value: "$0.00"
                color: Pastel.all[0]
            }
        }

        SectionLabel { text: "Statistic tiles and panels" }
        RowLayout {
            Layout.fillWidth: true
            spacing: 14

            StatTile { Layout.preferredWidth: 1; label: "Fair value"; value: "62"; unit: "¢"; note: "Market price 55¢, seven points under our estimate"; badge: "EDGE"; badgeColor: Colors.accent }
            StatTile { Layout.preferredWidth: 1; label: "Stake"; value: "$24.10"; note: "Quarter Kelly on a $1,000 bankroll" }
            StatTile { Layout.preferredWidth: 1; label: "Sources"; value: "12" }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 14

            InfoPanel {
                Layout.preferredWidth: 1
                title: "Evidence"
                count: 3
                trailing: PillButton { title: "Sources" }

                Text {
                    Layout.fillWidth: true
                    text: "Three headlines agree that the vote is scheduled; one doubts the count."
                    textFormat: Text.PlainText
                    font: Typo.body
                    color: Colors.muted
                    wrapMode: Text.Wrap
                }
            }
            PaperPanel {
                Layout.preferredWidth: 1
                title: "Open positions"
                count: 2

                PaperRow {
                    title: "Senate passes the budget bill"
                    subtitle: "Yes · 40 shares at 55¢"
                    value: "+$3.20"
                    chip: "YES"
                    chipColor: Pastel.mint
                    clickAction: () => {}
                    leading: Component { MarketThumb { market: gallery.politics; size: 34 } }
                }
                PaperRow {
                    title: "Bitcoin above $120,000 on Friday"
                    subtitle: "No · 25 shares at 38¢"
                    value: "−$1.10"
                    buttonTitle: "Sell"
                    clickAction: () => {}
                    hover: true
                    leading: Component { MarketThumb { market: gallery.crypto; size: 34 } }
                }
                PaperRowGhost {}
            }
        }

        SectionLabel { text: "Badges, tags, bars and the switch" }
        RowLayout {
            spacing: 12

            ChangeBadge { change: 0.087 }
            ChangeBadge { change: -0.031 }
            ChangeBadge { change: 0.006 }
            ChangeBadge { change: 0.004 }
            GameTag { markets: [gallery.liveGame, gallery.endedGame] }
            GameTag { markets: gallery.endedGame }
            GameTag { markets: gallery.gameToday }
            MarketThumb { market: gallery.politics; size: 40 }
            MarketThumb { market: gallery.crypto; size: 40 }
            MarketThumb { market: gallery.sports; size: 40 }
            PillSwitch {
                Accessible.name: "Period"
                options: [{ label: "Day", value: "day" }, { label: "Week", value: "week" }, { label: "Month", value: "month" }]
                selection: gallery.period
                onSelectionChanged: gallery.period = selection
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 14

            Repeater {
                model: [0, 0.5, 1.3, -0.2]

                LimeBar {
                    required property real modelData
                    Layout.preferredWidth: 200
                    p: modelData
                    active: modelData === 0.5
                }
            }
        }
    }
}
