import QtQuick
import Ondrika.Design

// The highlight band that makes placeholders shimmer: a 380-wide horizontal gradient, clear to
// `highlight` to clear, that crosses the whole window once per `period`, easing in and out. Its
// position is the same in window coordinates for every band of one period, so neighbouring
// placeholders shimmer as one. It does not clip itself: every user clips it to its own shape.
// With reduce motion it draws nothing.
Item {
    id: sweep

    property color highlight: "white"
    property real period: 1.7
    readonly property bool moving: visible && !Motion.reduceMotion

    FrameHold {
        active: sweep.moving
    }

    Rectangle {
        objectName: "band"
        visible: sweep.moving
        width: 380
        height: sweep.height
        x: sweep.moving ? DesignRules.sweepOffset(FrameClock.seconds, sweep.period, sweep.mapToItem(null, 0, 0).x) : 0
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: Qt.rgba(sweep.highlight.r, sweep.highlight.g, sweep.highlight.b, 0) }
            GradientStop { position: 0.5; color: sweep.highlight }
            GradientStop { position: 1; color: Qt.rgba(sweep.highlight.r, sweep.highlight.g, sweep.highlight.b, 0) }
        }
    }
}
