import QtQuick
import QtQuick.Controls
import Ondrika.Design

// The frame of the buy and sell panels: 400 wide on the surface with a line along its leading
// edge and a shadow beyond it; the header band (title, market, close button, practice / real
// switch and the mode's caption) over a scrolling column that holds the panel's content. Escape
// closes the panel, whatever it shows.
Rectangle {
    id: frame

    property string title
    property string subtitle
    property bool real: false
    property bool switchEnabled: true
    property string caption
    default property alias content: body.data
    signal closeRequested()
    signal modeChosen(bool real)

    color: Colors.surface

    // Clicks on the panel stay on it; the dim behind closes panels.
    MouseArea {
        anchors.fill: parent
    }

    // The shadow the panel casts to its leading side.
    Rectangle {
        anchors.right: parent.left
        width: 30
        height: parent.height
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: "transparent" }
            GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.45) }
        }
    }

    Rectangle {
        width: 1
        height: parent.height
        color: Colors.stroke
    }

    Shortcut {
        sequence: "Escape"
        onActivated: frame.closeRequested()
    }

    Rectangle {
        id: band
        anchors.left: parent.left
        anchors.leftMargin: 1
        anchors.right: parent.right
        height: header.implicitHeight + 40
        color: Qt.rgba(Colors.raised.r, Colors.raised.g, Colors.raised.b, 0.5)

        Column {
            id: header
            x: 20
            y: 20
            width: parent.width - 40
            spacing: 12

            Item {
                width: parent.width
                height: Math.max(titles.implicitHeight, 28)
                Column {
                    id: titles
                    width: parent.width - 40
                    spacing: 4
                    ReadText {
                        objectName: "panelTitle"
                        width: parent.width
                        text: frame.title
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.family: Typo.family
                        font.pixelSize: 22
                        font.weight: Font.DemiBold
                        color: Colors.text
                    }
                    ReadText {
                        objectName: "panelSubtitle"
                        width: parent.width
                        text: frame.subtitle
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        font: Typo.small
                        color: Colors.muted
                    }
                }
                Pressable {
                    objectName: "closeButton"
                    anchors.right: parent.right
                    width: 28
                    height: 28
                    text: "Close"
                    help: "Close (Esc)"
                    onClicked: frame.closeRequested()
                    background: Rectangle {
                        radius: width / 2
                        color: Colors.raised
                    }
                    contentItem: Icon {
                        name: "xmark"
                        size: 10
                        font.bold: true
                        color: Colors.muted
                    }
                }
            }

            TradeModeSwitch {
                objectName: "modeSwitch"
                width: parent.width
                real: frame.real
                enabled: frame.switchEnabled
                onChose: real => frame.modeChosen(real)
            }

            ReadText {
                objectName: "modeCaption"
                width: parent.width
                text: frame.caption
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Typo.caption
                color: frame.real ? Colors.negative : Colors.muted
            }
        }
    }

    Flickable {
        id: scroller
        objectName: "panelScroll"
        anchors.top: band.bottom
        anchors.left: parent.left
        anchors.leftMargin: 1
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        contentWidth: width
        contentHeight: body.childrenRect.height + 40
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        FocusInView {
            flickable: scroller
        }

        Item {
            id: body
            x: 20
            y: 20
            width: scroller.width - 40
            height: childrenRect.height
        }
    }
}
