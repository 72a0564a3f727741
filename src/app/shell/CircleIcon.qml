import QtQuick
import Ondrika.Design

// A round icon button of the top bar: a symbol on a filled circle, and, while `ring` is above 0,
// an accent ring drawn clockwise from twelve o'clock over that part of the turn.
Pressable {
    id: button

    property string system
    property color tint: Colors.text
    property real ring: 0

    implicitWidth: 34
    implicitHeight: 34
    pressScale: 0.9

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: button.highlighted ? Colors.stroke : Colors.raised
        Behavior on color {
            ColorAnimation { duration: 150 }
        }
    }

    Icon {
        anchors.centerIn: parent
        name: button.system
        size: 13
        color: button.tint
    }

    Canvas {
        id: arc
        objectName: "ring"
        anchors.fill: parent
        visible: button.ring > 0
        property real fraction: button.ring
        Behavior on fraction {
            SpringAnimation { spring: Motion.gentle.spring; damping: Motion.gentle.damping; epsilon: 0.001 }
        }
        onFractionChanged: requestPaint()
        onPaint: {
            const context = getContext("2d")
            context.reset()
            if (fraction <= 0)
                return
            const lineWidth = 2.5
            const radius = width / 2 - 1.5
            context.lineWidth = lineWidth
            context.lineCap = "round"
            context.strokeStyle = Colors.accent
            context.beginPath()
            context.arc(width / 2, height / 2, radius, -Math.PI / 2, -Math.PI / 2 + 2 * Math.PI * Math.min(fraction, 1), false)
            context.stroke()
        }
    }
}
