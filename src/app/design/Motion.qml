pragma Singleton
import QtQuick
import Ondrika.Design

// The shared motion: two springs and one drawing curve, the reduce-motion wish, and the frame
// animation that drives the frame clock while a moving piece is on screen.
//   SpringAnimation { spring: Motion.snappy.spring; damping: Motion.snappy.damping; epsilon: Motion.snappy.epsilon }
//   NumberAnimation { duration: Motion.draw.duration; easing.type: Easing.Bezier; easing.bezierCurve: Motion.draw.bezierCurve }
QtObject {
    // Response 0.3 s, damping fraction 0.9: route and tab changes, pressed states, changing numbers.
    readonly property QtObject snappy: QtObject {
        readonly property real spring: DesignRules.springStiffness(0.3, 0.9)
        readonly property real damping: DesignRules.springDamping(0.3, 0.9)
        readonly property real epsilon: 0.001
    }
    // Response 0.55 s, damping fraction 0.94: reveals, the analysis progress card, bar fills.
    readonly property QtObject gentle: QtObject {
        readonly property real spring: DesignRules.springStiffness(0.55, 0.94)
        readonly property real damping: DesignRules.springDamping(0.55, 0.94)
        readonly property real epsilon: 0.001
    }
    // Bars, rings and numbers drawn in for the first time.
    readonly property QtObject draw: QtObject {
        readonly property int duration: 1100
        readonly property list<real> bezierCurve: [0.22, 1, 0.36, 1, 1, 1]
    }

    // The desktop's wish; tests and previews may set it.
    property bool reduceMotion: DesktopMotion.reduceMotion

    readonly property FrameAnimation frames: FrameAnimation {
        running: FrameClock.running
        onTriggered: FrameClock.tick()
    }
}
