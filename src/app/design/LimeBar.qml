import QtQuick
import Ondrika.Design

// A thin probability bar, 7 high and as wide as it is given: a lime fill from the leading edge
// over a dark track, at least a 7-point dot and never past the track's end. While `active` a
// highlight sweeps across the fill. A new `p` grows or shrinks the fill with the gentle spring.
Item {
    id: bar

    property real p: 0
    property bool active: false

    implicitHeight: 7
    Accessible.role: Accessible.ProgressBar
    Accessible.ignored: !visible || opacity === 0
    Accessible.name: Math.round(Math.max(0, Math.min(1, isNaN(p) ? 0 : p)) * 100) + "%"

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Colors.stroke
    }
    Rectangle {
        id: fill
        objectName: "fill"
        height: parent.height
        width: DesignRules.limeFillWidth(bar.p, bar.width)
        radius: height / 2
        color: Colors.accent

        Behavior on width {
            SpringAnimation {
                spring: Motion.gentle.spring
                damping: Motion.gentle.damping
                epsilon: Motion.gentle.epsilon
            }
        }

        SweepBand {
            anchors.fill: parent
            visible: bar.active
            radius: height / 2
            period: 1.4
            highlight: Qt.rgba(1, 1, 1, 0.55)
        }
    }
}
