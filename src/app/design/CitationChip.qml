import QtQuick
import Ondrika.Design

// A numbered source reference, named "Source N: title" to screen readers. With a web address it
// is a button: a click, Space or Return hands the address to the application's link opener
// (Links), and Tab reaches it. Without one the chip only highlights under the pointer. The title
// stays on one line and is cut with an ellipsis when the chip is given less room than it wants.
Pressable {
    id: chip

    required property int number
    required property string title
    property url url
    readonly property bool hover: highlighted
    readonly property bool linked: Links.isOpenable(url)

    text: "Source " + number + ": " + title
    focusPolicy: linked ? Qt.TabFocus : Qt.NoFocus
    leftPadding: 6
    rightPadding: 6
    topPadding: 3
    bottomPadding: 3
    implicitWidth: leftPadding + badge.width + row.spacing + titleText.implicitWidth + rightPadding
    implicitHeight: row.implicitHeight + topPadding + bottomPadding
    Accessible.role: linked ? Accessible.Button : Accessible.StaticText

    onClicked: {
        if (linked)
            Links.open(url)
    }

    contentItem: Row {
        id: row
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
                font.family: Typo.figures
                font.pixelSize: 10
                font.weight: Font.DemiBold
                color: Colors.muted
            }
        }
        Text {
            id: titleText
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(0, Math.min(implicitWidth, chip.availableWidth - badge.width - row.spacing))
            text: chip.title
            textFormat: Text.PlainText
            font.family: Typo.family
            font.pixelSize: 11
            font.weight: Font.Medium
            color: Colors.muted
            maximumLineCount: 1
            elide: Text.ElideRight
        }
    }

    background: Rectangle {
        radius: height / 2
        color: chip.hover ? Colors.raised : Colors.surface
    }

    HoverHandler {
        cursorShape: chip.linked ? Qt.PointingHandCursor : Qt.ArrowCursor
    }
}
