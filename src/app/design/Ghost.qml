import QtQuick
import QtQuick.Layouts
import Ondrika.Design

// A placeholder block while data loads: `ghostWidth` wide (or the width it is offered when
// negative) by `ghostHeight`, its corners rounded by `radius`, grey on the dark surfaces or a
// faint ink on paper, with the window-wide shimmer band over it. Reduce motion leaves a flat block.
Item {
    id: ghost

    property real ghostWidth: -1
    property real ghostHeight: 12
    property real radius: 6
    property bool onPaper: false

    implicitWidth: Math.max(0, ghostWidth)
    implicitHeight: ghostHeight
    Layout.fillWidth: ghostWidth < 0
    Layout.preferredWidth: ghostWidth < 0 ? -1 : ghostWidth
    Layout.preferredHeight: ghostHeight
    Accessible.ignored: true

    Rectangle {
        objectName: "block"
        anchors.fill: parent
        radius: ghost.radius
        color: ghost.onPaper ? Qt.rgba(Colors.ink.r, Colors.ink.g, Colors.ink.b, 0.07) : Colors.raised
    }
    SweepBand {
        anchors.fill: parent
        radius: ghost.radius
        period: 1.7
        highlight: ghost.onPaper ? Qt.rgba(1, 1, 1, 0.75) : Qt.rgba(1, 1, 1, 0.06)
    }
}
