pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Ondrika.Design
import Ondrika.Pieces

// The card of a running analysis: "Analysing" with the time since the start and Stop (also
// Ctrl+.), the market once it is found, a strip of five segments, the step under way in large
// shimmering type with one sentence about it, and the finished steps with the seconds each took.
// It follows the live analysis of `state` (or shows `live` when there is no state) and keeps
// nothing of its own.
Rectangle {
    id: card

    property alias state: steps.state
    property alias live: steps.live

    implicitWidth: 560
    implicitHeight: stack.implicitHeight + 48
    radius: 28
    color: Colors.surface
    clip: true
    Accessible.role: Accessible.Grouping
    Accessible.ignored: !visible || opacity === 0
    Accessible.name: "Analysing. " + steps.currentTitle + " " + steps.currentDetail

    AnalysisSteps {
        id: steps
    }

    Shortcut {
        sequence: "Ctrl+."
        enabled: card.visible
        onActivated: steps.stop()
    }

    ColumnLayout {
        id: stack
        x: 24
        y: 24
        width: card.width - 48
        spacing: 20

        RowLayout {
            Layout.fillWidth: true
            spacing: 6

            PulseDot {
                color: Colors.accent
                size: 8
            }
            Text {
                text: "Analysing"
                textFormat: Text.PlainText
                font.family: Typo.family
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: Colors.accent
            }
            Item { Layout.fillWidth: true }
            Elapsed {
                objectName: "elapsed"
                since: steps.started
                color: Colors.muted
            }
            PillButton {
                objectName: "stop"
                title: "Stop"
                icon.name: "stop.fill"
                help: "Stop this analysis (Ctrl+.)"
                onClicked: steps.stop()
            }
        }

        RowLayout {
            id: marketRow
            objectName: "marketRow"
            Layout.fillWidth: true
            spacing: 12
            visible: steps.marketFound
            opacity: 0
            transform: Translate { id: marketRise; y: 6 }

            onVisibleChanged: if (visible) marketEnters.restart()
            Component.onCompleted: if (visible) marketEnters.restart()

            ParallelAnimation {
                id: marketEnters
                NumberAnimation { target: marketRow; property: "opacity"; from: 0; to: 1; duration: 350; easing.type: Easing.OutCubic }
                NumberAnimation { target: marketRise; property: "y"; from: 6; to: 0; duration: 350; easing.type: Easing.OutCubic }
            }

            MarketThumb {
                market: steps.market
                size: 40
            }
            ReadText {
                objectName: "question"
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
                verticalAlignment: Text.AlignVCenter
                text: PieceRules.question(steps.market)
                textFormat: Text.PlainText
                font.family: Typo.family
                font.pixelSize: 17
                font.weight: Font.Medium
                color: Colors.text
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
        }

        Row {
            id: strip
            Layout.fillWidth: true
            spacing: 6

            Repeater {
                model: 5

                Rectangle {
                    id: segment
                    required property int index
                    objectName: "segment" + index
                    readonly property string state: steps.segments[index] ?? "pending"
                    width: (strip.width - 4 * strip.spacing) / 5
                    height: 6
                    radius: 3
                    color: state === "done" ? Colors.accent
                         : state === "active" ? Qt.rgba(Colors.accent.r, Colors.accent.g, Colors.accent.b, 0.25)
                         : Colors.raised

                    Behavior on color { ColorAnimation { duration: 450; easing.type: Easing.OutCubic } }

                    SweepBand {
                        anchors.fill: parent
                        visible: segment.state === "active"
                        radius: 3
                        period: 1.3
                        highlight: Colors.accent
                    }
                }
            }
        }

        ColumnLayout {
            id: current
            objectName: "current"
            Layout.fillWidth: true
            spacing: 6
            transform: Translate { id: push; y: 0 }

            // A new step pushes in from below; the old one has gone.
            property int stepId: steps.currentId
            onStepIdChanged: pushIn.restart()

            ParallelAnimation {
                id: pushIn
                NumberAnimation { target: current; property: "opacity"; from: 0; to: 1; duration: 300 }
                SpringAnimation {
                    target: push
                    property: "y"
                    from: 24
                    to: 0
                    spring: Motion.gentle.spring
                    damping: Motion.gentle.damping
                    epsilon: Motion.gentle.epsilon
                }
            }

            TextShimmer {
                objectName: "title"
                Layout.fillWidth: true
                text: steps.currentTitle
                font: Qt.font({ family: Typo.family, pixelSize: 28, weight: Font.Light, letterSpacing: -0.4 })
                base: Qt.rgba(Colors.text.r, Colors.text.g, Colors.text.b, 0.55)
                highlight: Colors.text
            }
            ReadText {
                objectName: "detail"
                Layout.fillWidth: true
                text: steps.currentDetail
                textFormat: Text.PlainText
                font: Typo.small
                color: Colors.muted
                wrapMode: Text.Wrap
            }
        }

        ColumnLayout {
            objectName: "finished"
            Layout.fillWidth: true
            Layout.topMargin: 4
            spacing: 9
            visible: steps.finished.length > 0

            // Counted, not listed: a row already shown stays as it is when the next one arrives.
            Repeater {
                model: steps.finished.length

                RowLayout {
                    id: done
                    required property int index
                    readonly property var row: steps.finished[index] ?? { id: -1, done: "", duration: "" }
                    objectName: "done" + index
                    Layout.fillWidth: true
                    spacing: 10
                    opacity: 0
                    transform: Translate { id: rise; y: 8 }

                    Component.onCompleted: enters.start()

                    ParallelAnimation {
                        id: enters
                        NumberAnimation { target: done; property: "opacity"; to: 1; duration: 300; easing.type: Easing.OutCubic }
                        NumberAnimation { target: rise; property: "y"; to: 0; duration: 300; easing.type: Easing.OutCubic }
                    }

                    Rectangle {
                        implicitWidth: 18
                        implicitHeight: 18
                        radius: 9
                        color: Colors.accent

                        Icon {
                            anchors.centerIn: parent
                            name: "checkmark"
                            size: 9 / 1.2   // a 9-point symbol
                            font.weight: Font.Black
                            color: Colors.onAccent
                        }
                    }
                    Text {
                        text: done.row.done
                        textFormat: Text.PlainText
                        font: Typo.small
                        color: Colors.muted
                    }
                    Item { Layout.fillWidth: true }
                    ReadText {
                        objectName: "duration"
                        text: done.row.duration
                        textFormat: Text.PlainText
                        font.family: Typo.figures
                        font.pixelSize: 12
                        color: Colors.faint
                    }
                }
            }
        }
    }
}
