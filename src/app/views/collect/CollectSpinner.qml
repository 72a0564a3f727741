import QtQuick
import Ondrika.Design

// The small spinner of the collect panel: a dashed ring turning once a second while shown.
Icon {
    id: spinner

    property color tint: Colors.muted

    name: "circle.dashed"
    size: 11
    color: tint
    Accessible.role: Accessible.Animation
    Accessible.name: "Working"

    RotationAnimator on rotation {
        from: 0
        to: 360
        duration: 1000
        loops: Animation.Infinite
        running: spinner.visible && !Motion.reduceMotion
    }
}
