import QtQuick
import Ondrika.Design

// One line of plain text, cut with "…" at the right when it is wider than its room. Cut, it still
// says all of itself: its accessible name is the whole text, and the whole text shows as a tooltip
// while the pointer rests on it.
ReadText {
    id: line

    textFormat: Text.PlainText
    elide: Text.ElideRight
    maximumLineCount: 1

    HoverHandler {
        id: pointer
        enabled: line.truncated
    }

    // Made only while it may show: a list holds many lines and few are cut.
    Loader {
        active: pointer.hovered && line.truncated
        sourceComponent: HelpTip {
            parent: line
            visible: true
            tip: line.text
        }
    }
}
