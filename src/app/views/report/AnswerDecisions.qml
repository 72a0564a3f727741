import QtQuick
import Ondrika.State

// Section 10 of the report: "How the AI read it" (placed only when frame.showsDecisions).
// The frame (AnswerView) sets `width`, hands `frame` (its ReportFrame: the report, the lead outcome,
// the chart state and the shared view state) and `shell` (the main window's shell, whose `state`
// is the AppState; null where there is none), and places the section by its implicitHeight: a
// section with nothing to show keeps it 0 and takes no room.
Item {
    required property ReportFrame frame
    property var shell: null

    implicitHeight: 0
}
