import QtQuick
import QtQuick.Layouts
import Ondrika.Design

// One row of a paper panel: the `leading` item (a market picture or a symbol), the title and an
// optional subtitle, then an optional small dark button, chip and figure at the right (a figure
// keeps a column at least 70 wide, so figures line up). With a `clickAction` (a function) the whole
// capsule is a button and turns ink under the pointer, fading over 0.12 s; without one the row
// never highlights and only its small button answers clicks.
Pressable {
    id: row

    required property string title
    property string subtitle
    property string value
    property string chip
    property color chipColor: Pastel.mint
    property string buttonTitle
    property var buttonAction: null
    property var clickAction: null
    property Component leading
    readonly property bool actionable: typeof clickAction === "function"
    property bool hover: hovered && actionable

    // A screen reader reads nothing of a button but its name: it holds all the row shows.
    text: [title, subtitle, value, chip].filter(part => !!part).join(", ")
    hoverEnabled: actionable
    focusPolicy: actionable ? Qt.TabFocus : Qt.NoFocus
    leftPadding: 12
    rightPadding: 12
    topPadding: 9
    bottomPadding: 9
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    Layout.fillWidth: true
    accessibleRole: actionable ? Accessible.Button : Accessible.StaticText

    onClicked: {
        if (actionable)
            clickAction()
    }

    readonly property color titleColor: hover ? Colors.paper : Colors.ink
    readonly property color subtitleColor: hover ? Qt.rgba(Colors.paper.r, Colors.paper.g, Colors.paper.b, 0.6) : Colors.inkMuted

    contentItem: RowLayout {
        spacing: 14

        Loader {
            sourceComponent: row.leading
            visible: row.leading !== null
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2

            ElidedText {
                objectName: "title"
                Layout.fillWidth: true
                text: row.title
                font.family: Typo.family
                font.pixelSize: 14
                font.weight: Font.Medium
                color: row.titleColor

                Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.OutQuad } }
            }
            ElidedText {
                objectName: "subtitle"
                visible: row.subtitle !== ""
                Layout.fillWidth: true
                text: row.subtitle
                font: Typo.caption
                color: row.subtitleColor

                Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.OutQuad } }
            }
        }
        Pressable {
            id: small
            objectName: "rowButton"
            visible: row.buttonTitle !== ""
            text: row.buttonTitle
            pressScale: 0.96
            leftPadding: 12
            rightPadding: 12
            topPadding: 5
            bottomPadding: 5
            implicitWidth: implicitContentWidth + leftPadding + rightPadding
            implicitHeight: implicitContentHeight + topPadding + bottomPadding
            onClicked: {
                if (typeof row.buttonAction === "function")
                    row.buttonAction()
            }
            contentItem: Text {
                text: row.buttonTitle
                textFormat: Text.PlainText
                font.family: Typo.family
                font.pixelSize: 12
                font.weight: Font.DemiBold
                color: Colors.paper
            }
            background: Rectangle {
                radius: height / 2
                color: Colors.ink
            }
        }
        Rectangle {
            objectName: "chip"
            visible: row.chip !== ""
            implicitWidth: chipText.implicitWidth + 24
            implicitHeight: chipText.implicitHeight + 10
            radius: height / 2
            color: row.chipColor

            Text {
                id: chipText
                anchors.centerIn: parent
                text: row.chip
                textFormat: Text.PlainText
                font.family: Typo.family
                font.pixelSize: 12
                font.weight: Font.DemiBold
                color: Colors.ink
            }
        }
        ReadText {
            objectName: "value"
            visible: row.value !== ""
            Layout.minimumWidth: 70
            horizontalAlignment: Text.AlignRight
            text: row.value
            textFormat: Text.PlainText
            font.family: Typo.figures
            font.pixelSize: 19
            font.weight: Font.Light
            color: row.titleColor

            Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.OutQuad } }
        }
    }

    background: Rectangle {
        objectName: "capsule"
        radius: height / 2
        color: row.hover ? Colors.ink : Qt.rgba(Colors.ink.r, Colors.ink.g, Colors.ink.b, 0)

        Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.OutQuad } }
    }
}
