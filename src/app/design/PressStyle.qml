import QtQuick
import QtQuick.Templates as T
import Ondrika.Design

// The press feedback of a button: while `target` is pressed it is drawn at `scale` about its
// centre; changes spring with Motion.snappy.
QtObject {
    id: press

    required property T.AbstractButton target
    property real scale: 0.96
    property real current: 1

    Behavior on current {
        SpringAnimation {
            spring: Motion.snappy.spring
            damping: Motion.snappy.damping
            epsilon: Motion.snappy.epsilon
        }
    }
    // Bound once the spring is in place, so that a style made while its target is already
    // pressed springs into the press too.
    Component.onCompleted: current = Qt.binding(() => press.target && press.target.pressed ? press.scale : 1)

    property Binding apply: Binding {
        target: press.target
        property: "scale"
        value: press.current
    }
}
