import QtQuick
import Ondrika.Design

// A live status dot: a solid dot of `size` with a ring of its colour that grows to 2.7 times its
// diameter while fading from half opacity to nothing every 1.6 s. It takes a square 2.8 x size.
// With reduce motion it is a still dot without a ring.
Item {
    id: dot

    property color color: Colors.accent
    property real size: 8
    readonly property bool moving: visible && !Motion.reduceMotion
    readonly property real phase: moving ? DesignRules.pulsePhase(FrameClock.seconds, false) : 0

    implicitWidth: DesignRules.pulseFrameSide(size)
    implicitHeight: implicitWidth
    Accessible.ignored: true

    FrameHold {
        active: dot.moving
    }

    Rectangle {
        objectName: "ring"
        anchors.centerIn: parent
        width: DesignRules.pulseRingDiameter(dot.size, dot.phase)
        height: width
        radius: width / 2
        color: dot.color
        opacity: DesignRules.pulseRingOpacity(dot.phase, Motion.reduceMotion)
    }
    Rectangle {
        anchors.centerIn: parent
        width: dot.size
        height: width
        radius: width / 2
        color: dot.color
    }
}
