import QtQuick
import Ondrika.Design

// Declared inside the item it acts on (or given a `target`): the target starts invisible and 14
// lower, and when it first comes on screen it fades in while rising into place with the gentle
// spring after `delay` seconds; with reduce motion it fades in over 0.2 s at once, without rising.
// It plays once for the life of the target. Staggered content gives consecutive `index`es and one
// common `step`: the delay is min(index, 10) x step. The target's opacity is the reveal's only while
// the reveal runs: it fades in to the opacity the target gives itself (a disabled control's 0.45),
// and afterwards the target's own binding is back in charge.
Item {
    id: reveal

    property Item target: parent
    property int index: 0
    property real step: 0
    property real delay: DesignRules.revealDelay(index, step)
    property bool shown: false
    property real progress: 0
    readonly property bool running: shown && (quickly.running || gently.running)
    // The target's own opacity when the reveal began. Until then it is not on screen: it shows
    // nothing before the reveal takes its opacity over.
    property real resting: 1
    readonly property bool onScreen: target !== null && target.visible && Window.window !== null

    visible: false   // a helper: layouts and positioners pass over it

    onOnScreenChanged: show()
    Component.onCompleted: {
        // qmllint disable property
        if (target)
            target.transform = Array.from(target.transform).concat([lift])
        // qmllint enable property
        show()
    }

    function show() {
        if (shown || !onScreen)
            return
        resting = target.opacity
        shown = true
        if (Motion.reduceMotion)
            quickly.start()
        else
            gently.start()
    }

    Binding {
        target: reveal.target
        property: "opacity"
        value: reveal.progress * reveal.resting
        when: reveal.target !== null && reveal.running
    }

    Translate {
        id: lift
        y: Motion.reduceMotion ? 0 : 14 * (1 - reveal.progress)
    }

    NumberAnimation {
        id: quickly
        target: reveal
        property: "progress"
        to: 1
        duration: 200
        easing.type: Easing.Bezier
        easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]   // ease-out
    }

    SequentialAnimation {
        id: gently

        PauseAnimation {
            duration: reveal.delay * 1000
        }
        SpringAnimation {
            target: reveal
            property: "progress"
            to: 1
            spring: Motion.gentle.spring
            damping: Motion.gentle.damping
            epsilon: Motion.gentle.epsilon
        }
    }
}
