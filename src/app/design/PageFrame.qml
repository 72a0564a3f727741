import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Ondrika.Design

// The frame of a full-page screen: a vertically scrolling page whose content column is at most
// 1080 wide with 32 on each side (min(1080, width - 64), centred), holding the header row (title,
// subtitle and an optional `trailing` item at the right, bottom-aligned) and below it, 22 apart,
// the page's own content. 18 above and 40 below scroll with the content. The page draws no
// background: the window's shows through. Page Up and Page Down scroll by a page, Home and End to
// the top and the bottom, and whatever takes the keyboard focus inside the page is scrolled into
// view.
Flickable {
    id: page

    property string title
    property string subtitle
    property Item trailing
    default property alias content: stack.data
    readonly property real columnWidth: column.contentWidth

    contentWidth: width
    contentHeight: column.implicitHeight
    flickableDirection: Flickable.VerticalFlick
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    readonly property real lastY: Math.max(0, contentHeight - height)
    onTrailingChanged: adoptTrailing()
    Component.onCompleted: adoptTrailing()

    Keys.onPressed: event => {
        const page = Math.max(0, height - 40)   // a page, less a little that stays in view
        const to = {
            [Qt.Key_PageUp]: contentY - page,
            [Qt.Key_PageDown]: contentY + page,
            [Qt.Key_Home]: 0,
            [Qt.Key_End]: lastY
        }[event.key]
        if (to === undefined)
            return
        contentY = Math.max(0, Math.min(lastY, to))
        event.accepted = true
    }

    function adoptTrailing() {
        if (!trailing)
            return
        trailing.parent = trailingSlot
        // Layouts place the slot on whole points; its right and bottom edges are the ones that count.
        trailing.x = Qt.binding(() => trailingSlot.width - trailing.width)
        trailing.y = Qt.binding(() => trailingSlot.height - trailing.height)
    }

    // The template gives the bar no size or place of its own: it runs down the page's right edge.
    T.ScrollBar.vertical: T.ScrollBar {
        id: scrollBar
        parent: page
        x: page.width - width
        height: page.height
        implicitWidth: implicitContentWidth + leftPadding + rightPadding
        policy: T.ScrollBar.AsNeeded
        minimumSize: 0.05
        padding: 2
        contentItem: Rectangle {
            implicitWidth: 6
            radius: 3
            color: Colors.stroke
            opacity: scrollBar.active && scrollBar.size < 1 ? 1 : 0

            Behavior on opacity {
                NumberAnimation { duration: 200 }
            }
        }
    }

    FocusInView {
        flickable: page
    }

    ContentColumn {
        id: column
        x: 32
        width: page.width - 2 * x
        maximumWidth: 1080

        Item {
            implicitHeight: stack.implicitHeight + 18 + 40

            ColumnLayout {
                id: stack
                y: 18
                width: parent.width
                spacing: 22

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8

                    PageHeader {
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignBottom
                        title: page.title
                        subtitle: page.subtitle
                    }
                    Item {
                        visible: page.trailing !== null
                        Layout.minimumWidth: 20
                        Layout.preferredWidth: 20
                    }
                    Item {
                        id: trailingSlot
                        visible: page.trailing !== null
                        Layout.alignment: Qt.AlignBottom
                        implicitWidth: page.trailing ? page.trailing.implicitWidth : 0
                        implicitHeight: page.trailing ? page.trailing.implicitHeight : 0
                    }
                }
            }
        }
    }
}
