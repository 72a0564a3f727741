pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Ondrika.Design

// The shape of an analysis answer while it is being made: a ticket card, a row of three tiles
// and a panel, all of shimmering dark ghosts.
ColumnLayout {
    id: skeleton

    spacing: 16
    opacity: 0.85
    Accessible.ignored: true

    Item {
        Layout.fillWidth: true
        implicitHeight: Math.max(168, ticketLines.implicitHeight + 44)

        TicketShape {
            anchors.fill: parent
            radius: 26
            notch: 9
            color: Colors.surface
        }
        ColumnLayout {
            id: ticketLines
            x: 22
            y: 22
            spacing: 14
            Ghost { ghostWidth: 120; ghostHeight: 12; radius: 6 }
            Ghost { ghostWidth: 240; ghostHeight: 34; radius: 9 }
            Ghost { ghostWidth: 320; ghostHeight: 10; radius: 6 }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 14

        Repeater {
            model: 3

            Rectangle {
                objectName: "answerTile"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                implicitHeight: 132
                radius: 26
                color: Colors.surface

                ColumnLayout {
                    x: 20
                    y: 20
                    height: parent.height - 40
                    spacing: 12
                    Ghost { ghostWidth: 90; ghostHeight: 11; radius: 6 }
                    Ghost { ghostWidth: 120; ghostHeight: 28; radius: 8 }
                    Item { Layout.fillHeight: true }
                    Ghost { ghostWidth: 150; ghostHeight: 9; radius: 6 }
                }
            }
        }
    }

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: panelLines.implicitHeight + 44
        radius: 28
        color: Colors.surface

        ColumnLayout {
            id: panelLines
            x: 22
            y: 22
            width: parent.width - 44
            spacing: 16
            Ghost { ghostWidth: 180; ghostHeight: 13; radius: 6 }
            Ghost { ghostHeight: 150; radius: 14 }
        }
    }
}
