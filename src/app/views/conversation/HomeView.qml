import QtQuick
import Ondrika.Design
import Ondrika.Pieces
import Ondrika.State

// The page the application opens on: the title, the question composer in its hero form, "Find me a
// bet", up to three trending markets, the two figure tiles and the recent analyses, in a column
// at most 1080 wide that scrolls. A screenshot dropped anywhere on the page is analysed (the first
// file only).
Item {
    id: home

    // The main window's shell: its `state` and its New analysis focus request.
    required property var shell
    readonly property alias presenter: homeModel
    property bool dropTarget: false

    HomePresenter {
        id: homeModel
        state: home.shell ? home.shell.state : null
    }

    Flickable {
        id: page
        objectName: "homePage"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.height
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        FocusInView {
            flickable: page
        }

        ContentColumn {
            id: column
            width: page.width - 64
            x: 32
            maximumWidth: 1080

            Column {
                topPadding: 18
                bottomPadding: 40
                spacing: 22

                Text {
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                    text: "Analyse a market"
                    font.family: Typo.family
                    font.pixelSize: 44
                    font.weight: Font.Light
                    font.letterSpacing: -0.8
                    color: Colors.text
                }
                Composer {
                    id: composer
                    objectName: "composer"
                    width: parent.width
                    shell: home.shell
                    autofocus: true
                    followUp: false
                    hero: true
                }
                Row {
                    spacing: 10
                    PillButton {
                        objectName: "findBet"
                        anchors.verticalCenter: parent.verticalCenter
                        title: "Find me a bet"
                        icon.name: "scope"
                        prominent: true
                        enabled: homeModel.canFindBet
                        onClicked: homeModel.findMeABet()
                    }
                    ReadText {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Reads today's busiest markets and tells you which side to bet on each."
                        font: Typo.small
                        color: Colors.muted
                    }
                }
                Column {
                    objectName: "trending"
                    width: parent.width
                    spacing: 10
                    visible: opacity > 0
                    opacity: homeModel.suggestions.length > 0 ? 1 : 0
                    Behavior on opacity { NumberAnimation { duration: 250 } }

                    Text {
                        Accessible.role: Accessible.Heading
                        Accessible.name: "Trending now"
                        text: "TRENDING NOW"
                        font.family: Typo.family
                        font.pixelSize: 11
                        font.weight: Font.DemiBold
                        font.letterSpacing: 1.2
                        color: Colors.faint
                    }
                    Row {
                        id: cards
                        width: parent.width
                        spacing: 12
                        Repeater {
                            model: homeModel.suggestions
                            delegate: TrendingCard {
                                required property var modelData
                                objectName: "trendingCard"
                                width: (cards.width - cards.spacing * (homeModel.suggestions.length - 1)) / homeModel.suggestions.length
                                market: modelData
                                onClicked: homeModel.askMarket(modelData)
                            }
                        }
                    }
                }
                HomeFigures {
                    width: parent.width
                    presenter: homeModel
                }
                RecentAnalyses {
                    objectName: "recent"
                    width: parent.width
                    visible: homeModel.recentCount > 0
                    presenter: homeModel
                }
            }
        }
    }

    DropArea {
        anchors.fill: parent
        keys: ["text/uri-list"]
        onEntered: drag => home.dropTarget = drag.hasUrls
        onExited: home.dropTarget = false
        onDropped: drop => {
            home.dropTarget = false
            if (homeModel.dropped(drop.urls))
                drop.accept(Qt.CopyAction)
        }
    }

    // The drop hint: it takes no pointer events.
    Rectangle {
        objectName: "dropHint"
        anchors.fill: parent
        anchors.margins: 16
        visible: home.dropTarget
        radius: 20
        color: Qt.rgba(Colors.surface.r, Colors.surface.g, Colors.surface.b, 0.4)
        border.width: 1.5
        border.color: Colors.faint
        Text {
            anchors.centerIn: parent
            text: "Drop to analyse"
            font: Typo.bodyMedium
            color: Colors.text
        }
    }
}
