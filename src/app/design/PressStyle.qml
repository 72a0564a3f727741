import QtQuick
import QtQuick.Templates as T
import Ondrika.Design

// The press feedback of a button: while `target` is pressed it is drawn at `scale` about its
// centre; changes spring with Motion.snappy.
QtObject {
    id: press

    required property T.AbstractButton target
    property real scale: 0.96
    property real current: target && target.pressed ? scale : 1

    Behavior on current {
        SpringAnimation {
            spring: Motion.snappy.spring
            damping: Motion.snappy.damping
            epsilon: Motion.snappy.epsilon
        }
    }

    property Binding apply: Binding {
        target: press.target
        property: "scale"
        value: press.current
    }
}
