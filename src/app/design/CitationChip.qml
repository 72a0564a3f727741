import QtQuick
import Ondrika.Design

// A numbered source reference, named "Source N: title" to screen readers. With a web address it
// is a button: a click, Space or Return hands the address to the application's link opener
// (Links), and Tab reaches it. Without one the chip only highlights under the pointer. The title
// stays on one line and is cut with an ellipsis when the chip is given less room than it wants;
// the whole title then shows on hover.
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
    // Measured outside the content, which the control builds late: at least 14 square, wider for
    // numbers of several digits; the title at its natural width, cut when the chip gets less.
    readonly property real badgeWidth: Math.max(14, Math.ceil(numberMetrics.advanceWidth))
    readonly property real badgeHeight: Math.max(14, Math.ceil(numberMetrics.height))
    // The title's width as its own line measures it: a font metric's advance comes out a hair
    // narrower for some titles, and the line would cut their last letter.
    readonly property real titleWidth: Math.ceil(titleMeasure.implicitWidth)
    readonly property font numberFont: Qt.font({ family: Typo.figures, pixelSize: 10, weight: Font.DemiBold })
    readonly property font titleFont: Qt.font({ family: Typo.family, pixelSize: 11, weight: Font.Medium })

    implicitWidth: leftPadding + badgeWidth + 4 + titleWidth + rightPadding
    implicitHeight: Math.max(badgeHeight, Math.ceil(titleMetrics.height)) + topPadding + bottomPadding
    accessibleRole: linked ? Accessible.Button : Accessible.StaticText

    onClicked: {
        if (linked)
            Links.open(url)
    }

    TextMetrics {
        id: numberMetrics
        font: chip.numberFont
        text: String(chip.number)
    }
    TextMetrics {
        id: titleMetrics
        font: chip.titleFont
        text: chip.title
    }
    Text {
        id: titleMeasure
        visible: false
        text: chip.title
        textFormat: Text.PlainText
        font: chip.titleFont
    }

    contentItem: Row {
        spacing: 4

        Rectangle {
            objectName: "badge"
            anchors.verticalCenter: parent.verticalCenter
            width: chip.badgeWidth
            height: chip.badgeHeight
            radius: height / 2
            color: Colors.surface

            Text {
                anchors.centerIn: parent
                text: String(chip.number)
                textFormat: Text.PlainText
                font: chip.numberFont
                color: Colors.muted
            }
        }
        ElidedText {
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(0, Math.min(chip.titleWidth, chip.availableWidth - chip.badgeWidth - 4))
            text: chip.title
            font: chip.titleFont
            color: Colors.muted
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
