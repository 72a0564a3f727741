import QtQuick
import Ondrika.Design

// A figure that counts to its value: when it first comes on screen it counts up from 0 along
// Motion.draw (1.1 s), or shows the value at once with reduce motion; later changes roll to the
// new value with the snappy spring whatever the reduce-motion wish. `text` formats a number for
// display; accessibility reads the final value, never a passing one.
Item {
    id: rolling

    property real value: 0
    property var text: function (number) { return String(Math.round(number)) }
    property font font: Typo.number
    property color color: Colors.text
    property real shown: 0
    property bool appeared: false
    readonly property bool onScreen: visible && Window.window !== null

    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight
    baselineOffset: label.baselineOffset
    Accessible.role: Accessible.StaticText
    Accessible.ignored: !visible || opacity === 0
    Accessible.name: formatted(value)

    onOnScreenChanged: appear()
    Component.onCompleted: appear()
    onValueChanged: {
        if (!appeared)
            return
        drawIn.stop()
        shown = value
    }

    // `text` is the caller's formatting function.
    function formatted(number: real): string {
        const format = text
        return format(number)
    }

    function appear() {
        if (appeared || !onScreen)
            return
        if (Motion.reduceMotion)
            shown = value
        else
            drawIn.start()
        appeared = true
    }

    Behavior on shown {
        enabled: rolling.appeared

        SpringAnimation {
            spring: Motion.snappy.spring
            damping: Motion.snappy.damping
            epsilon: Motion.snappy.epsilon
        }
    }

    NumberAnimation {
        id: drawIn
        target: rolling
        property: "shown"
        from: 0
        to: rolling.value
        duration: Motion.draw.duration
        easing.type: Easing.Bezier
        easing.bezierCurve: Motion.draw.bezierCurve
    }

    Text {
        id: label
        objectName: "figure"
        // The figure passes through every value as it rolls: screen readers read the whole one,
        // the final value, from the item above.
        Accessible.ignored: true
        text: rolling.formatted(rolling.shown)
        textFormat: Text.PlainText
        font: rolling.font
        color: rolling.color
    }
}
