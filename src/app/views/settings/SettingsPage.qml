import QtQuick
import QtQuick.Controls.Basic as C
import Ondrika.Design

// One tab's scrolling page: its one column of sections, inset from the window's edges.
Flickable {
    id: page

    default property Item content

    clip: true
    contentWidth: width
    contentHeight: content ? content.implicitHeight + 32 : 0
    boundsBehavior: Flickable.StopAtBounds
    onContentChanged: {
        if (!content)
            return
        content.parent = page.contentItem
        content.x = 20
        content.y = 8
        content.width = Qt.binding(() => page.width - 40)
    }

    C.ScrollBar.vertical: C.ScrollBar {}

    // Not part of `content`: the page's own, keeping the focused control in view.
    readonly property FocusInView follower: FocusInView {
        parent: page
        flickable: page
    }
}
