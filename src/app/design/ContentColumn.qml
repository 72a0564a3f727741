import QtQuick
import Ondrika.Design

// Lays its one content item out at most `maximumWidth` wide, leading-aligned, and centres that
// block in the width the column is given; with less room the content gets what there is. The
// column sets no height: it is as tall as its content.
Item {
    id: column

    property real maximumWidth: 1080
    default property Item content
    readonly property real contentWidth: DesignRules.columnWidth(width, maximumWidth)

    implicitWidth: content ? Math.min(content.implicitWidth, maximumWidth) : 0
    implicitHeight: content ? content.height : 0

    onContentChanged: adopt()
    Component.onCompleted: adopt()

    function adopt() {
        if (!content)
            return
        content.parent = column
        content.x = Qt.binding(() => (column.width - column.contentWidth) / 2)
        content.width = Qt.binding(() => column.contentWidth)
    }
}
