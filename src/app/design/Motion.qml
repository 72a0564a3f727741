pragma Singleton
import QtQuick
import Ondrika.Design

// The shared motion: two springs and one drawing curve, the reduce-motion wish, and the frame
// animation that drives the frame clock while a moving piece is on screen.
//   SpringAnimation { spring: Motion.snappy.spring; damping: Motion.snappy.damping; epsilon: Motion.snappy.epsilon }
//   NumberAnimation { duration: Motion.draw.duration; easing.type: Easing.Bezier; easing.bezierCurve: Motion.draw.bezierCurve }
QtObject {
    // Response 0.3 s, damping fraction 0.9: route and tab changes, pressed states, changing numbers.
    readonly property SpringCurve snappy: DesignRules.spring(0.3, 0.9)
    // Response 0.55 s, damping fraction 0.94: reveals, the analysis progress card, bar fills.
    readonly property SpringCurve gentle: DesignRules.spring(0.55, 0.94)
    // Bars, rings and numbers drawn in for the first time: 1.1 s through (0.22, 1) and (0.36, 1).
    readonly property TimingCurve draw: DesignRules.drawCurve()

    // The desktop's wish; tests and previews may set it.
    property bool reduceMotion: DesktopMotion.reduceMotion

    readonly property FrameAnimation frames: FrameAnimation {
        running: FrameClock.running
        onTriggered: FrameClock.tick()
    }
}
