pragma Singleton
import QtQuick

// The kit's gaps, in points, from the closest to the widest: a label and its caption, the rows of a
// list, the paragraphs and lists inside one panel, and a screen's panels.
QtObject {
    readonly property int tight: 4
    readonly property int row: 8
    readonly property int block: 14
    readonly property int section: 22
}
