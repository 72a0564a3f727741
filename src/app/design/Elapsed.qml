import QtQuick
import Ondrika.Design

// The time since `since` as minutes and seconds ("1:15", "60:00"), ticking once a second on the
// second of `since` while its window is on screen; a start in the future shows 0:00. The colour is the caller's. A change rolls
// the new figures up into place with the snappy spring.
Text {
    id: elapsed

    required property date since
    property real now: FrameClock.now()
    readonly property real start: DesignRules.clockSeconds(since.getTime())
    property real roll: 0

    text: DesignRules.elapsedText(start, now)
    textFormat: Text.PlainText
    Accessible.role: Accessible.StaticText
    Accessible.ignored: !visible || opacity === 0
    Accessible.name: text + " elapsed"
    font.family: Typo.figures   // digits of one width: the clock does not jitter as it ticks
    font.pixelSize: 13
    font.weight: Font.Medium
    opacity: 1 - 0.6 * roll
    transform: Translate { y: elapsed.roll * elapsed.height * 0.4 }

    onTextChanged: rollUp.restart()

    SequentialAnimation {
        id: rollUp

        PropertyAction {
            target: elapsed
            property: "roll"
            value: 1
        }
        SpringAnimation {
            target: elapsed
            property: "roll"
            to: 0
            spring: Motion.snappy.spring
            damping: Motion.snappy.damping
            epsilon: Motion.snappy.epsilon
        }
    }

    // Fires on the next whole second after `since` (or at `since` itself when it lies ahead), only
    // while the clock can be seen: its window shown and not minimised. Back on screen it catches up.
    Timer {
        running: elapsed.visible && elapsed.Window.visibility !== Window.Hidden && elapsed.Window.visibility !== Window.Minimized
        onRunningChanged: {
            if (running)
                elapsed.now = FrameClock.now()
        }
        interval: {
            const ahead = elapsed.start - elapsed.now
            const wait = ahead > 0 ? ahead : 1 - ((elapsed.now - elapsed.start) % 1)
            return Math.max(1, Math.min(3600000, Math.ceil(wait * 1000)))
        }
        onTriggered: {
            elapsed.now = FrameClock.now()
            restart()
        }
    }
}
