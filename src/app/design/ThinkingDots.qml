pragma ComponentBehavior: Bound
import QtQuick
import Ondrika.Design

// Three dots that bounce in turn while something works: each rises up to 3.5 and brightens
// from 35 % opacity, one 1.1 s cycle, each a little behind the one before. With reduce motion
// they stand still at 74 % opacity, raised 2.1.
Row {
    id: dots

    property color color: Colors.accent
    readonly property bool moving: visible && !Motion.reduceMotion

    spacing: 4
    height: 14
    Accessible.role: Accessible.Animation
    Accessible.name: "Working"
    Accessible.ignored: !visible || opacity === 0

    FrameHold {
        active: dots.moving
    }

    Repeater {
        model: 3

        Rectangle {
            required property int index
            objectName: "dot"
            readonly property real level: DesignRules.dotLevel(dots.moving ? FrameClock.seconds : 0, index, Motion.reduceMotion)

            width: 6
            height: 6
            radius: 3
            y: (dots.height - height) / 2 - DesignRules.dotRise(level)
            color: dots.color
            opacity: DesignRules.dotOpacity(level)
        }
    }
}
