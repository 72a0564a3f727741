import QtQuick
import Ondrika.Design

// A numbered source reference. With a web address a click hands it to the application's link
// opener (Links); without one the chip only highlights under the pointer. The title stays on
// one line and is cut with an ellipsis when the chip is given less room than it wants.
Rectangle {
    id: chip

    required property int number
    required property string title
    property url url
    readonly property bool hover: pointer.hovered
    readonly property bool linked: Links.isOpenable(url)

    implicitWidth: 6 + badge.width + row.spacing + titleText.implicitWidth + 6
    implicitHeight: row.implicitHeight + 6
    radius: height / 2
    color: hover ? Colors.raised : Colors.surface
    Accessible.role: linked ? Accessible.Link : Accessible.StaticText
    Accessible.name: title

    Row {
        id: row
        x: 6
        y: 3
        spacing: 4

        Rectangle {
            id: badge
            objectName: "badge"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(14, digits.implicitWidth)
            height: Math.max(14, digits.implicitHeight)
            radius: height / 2
            color: Colors.surface

            Text {
                id: digits
                anchors.centerIn: parent
                text: String(chip.number)
                textFormat: Text.PlainText
                font.pixelSize: 10
                font.weight: Font.DemiBold
                color: Colors.muted
            }
        }
        Text {
            id: titleText
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(0, Math.min(implicitWidth, chip.width - 12 - badge.width - row.spacing))
            text: chip.title
            textFormat: Text.PlainText
            font.pixelSize: 11
            font.weight: Font.Medium
            color: Colors.muted
            maximumLineCount: 1
            elide: Text.ElideRight
        }
    }

    HoverHandler {
        id: pointer
        cursorShape: chip.linked ? Qt.PointingHandCursor : Qt.ArrowCursor
    }
    TapHandler {
        enabled: chip.linked
        onTapped: Links.open(chip.url)
    }
}
