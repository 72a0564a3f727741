pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Ondrika.Design

// The market-browsing page while the markets load: three headline tiles over a grid of six
// cards in three columns, each column at least 288 wide whatever the page's width (a narrower
// page shows the grid wider than itself, centred).
Item {
    id: skeleton

    readonly property real columnWidth: DesignRules.skeletonColumnWidth(width)
    readonly property real gridWidth: 3 * columnWidth + 2 * 16

    implicitWidth: 3 * 288 + 2 * 16
    implicitHeight: tiles.implicitHeight + 16 + grid.implicitHeight
    Accessible.role: Accessible.StaticText
    Accessible.name: "Loading markets"
    Accessible.ignored: !visible || opacity === 0

    RowLayout {
        id: tiles
        width: skeleton.width
        spacing: 14

        Repeater {
            model: 3

            Item {
                objectName: "headlineTile"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                implicitHeight: Math.max(176, lines.implicitHeight + 44)

                TicketShape {
                    anchors.fill: parent
                    radius: 26
                    notch: 9
                    color: Colors.surface
                }
                ColumnLayout {
                    id: lines
                    x: 22
                    y: 22
                    spacing: 14
                    Ghost { ghostWidth: 110; ghostHeight: 12; radius: 6 }
                    Ghost { ghostWidth: 150; ghostHeight: 34; radius: 9 }
                    Ghost { ghostWidth: 190; ghostHeight: 10; radius: 6 }
                }
            }
        }
    }

    Grid {
        id: grid
        objectName: "cards"
        x: (skeleton.width - skeleton.gridWidth) / 2
        y: tiles.implicitHeight + 16
        columns: 3
        columnSpacing: 16
        rowSpacing: 16

        Repeater {
            model: 6

            Rectangle {
                objectName: "card"
                width: skeleton.columnWidth
                height: 372
                radius: 28
                color: Colors.surface

                ColumnLayout {
                    x: 20
                    y: 20
                    width: parent.width - 40
                    height: parent.height - 40
                    spacing: 18

                    RowLayout {
                        spacing: 12
                        Ghost { ghostWidth: 36; ghostHeight: 36; radius: 10 }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 8
                            Ghost { ghostHeight: 12; radius: 6 }
                            Ghost { ghostWidth: 140; ghostHeight: 12; radius: 6 }
                        }
                    }
                    RowLayout {
                        spacing: 22
                        Item {
                            implicitWidth: 128
                            implicitHeight: 128

                            // The 112 circle stroked 16 wide, half inside and half outside it.
                            Rectangle {
                                anchors.fill: parent
                                radius: width / 2
                                color: "transparent"
                                border.width: 16
                                border.color: Colors.raised
                            }
                            SweepBand {
                                x: 8
                                y: 8
                                width: 112
                                height: 112
                                ring: 16
                                period: 1.7
                                highlight: Qt.rgba(1, 1, 1, 0.06)
                            }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 12
                            Ghost { ghostHeight: 10; radius: 6 }
                            Ghost { ghostHeight: 10; radius: 6 }
                            Ghost { ghostHeight: 10; radius: 6 }
                        }
                    }
                    Item { Layout.fillHeight: true }
                    RowLayout {
                        Ghost { ghostWidth: 150; ghostHeight: 9; radius: 6 }
                        Item { Layout.fillWidth: true }
                        Ghost { ghostWidth: 54; ghostHeight: 20; radius: 10 }
                    }
                }
            }
        }
    }
}
