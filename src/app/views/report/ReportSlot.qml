import QtQuick
import Ondrika.Design

// One place in the report's column: it holds one section, as wide as the column and as high as the
// section's implicitHeight. It stands in the column while `shown` is true and the section has
// something to show (an implicitHeight above 0). With a `delay` of 0 or more the section reveals
// itself once, rising into place after that many seconds; below 0 it appears at once.
Item {
    id: slot

    property bool shown: true
    property real delay: -1
    default property Item section

    width: parent ? parent.width : 0
    implicitHeight: section ? section.implicitHeight : 0
    height: implicitHeight
    visible: shown && implicitHeight > 0

    onSectionChanged: {
        if (!section)
            return
        section.parent = slot
        section.width = Qt.binding(() => slot.width)
    }

    Reveal {
        target: slot.delay >= 0 ? slot : null
        delay: Math.max(0, slot.delay)
    }
}
