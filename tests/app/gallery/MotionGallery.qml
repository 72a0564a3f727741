import QtQuick
import QtQuick.Layouts
import Ondrika.Design

// The motion kit at one moment of its stepped clock: revealed cards, placeholders under one
// sweep band, shimmering text, live indicators, an elapsed clock and rolling numbers.
Item {
    id: gallery

    ColumnLayout {
        x: 32
        y: 28
        width: gallery.width - 64
        spacing: 24

        PageHeader {
            Layout.fillWidth: true
            title: "Motion"
            subtitle: "Shown here at the end of their entrance, with continuous effects frozen at one frame."
        }

        SectionLabel { text: "Reveal, staggered" }
        RowLayout {
            spacing: 14

            Repeater {
                model: 4

                Rectangle {
                    required property int index
                    Layout.preferredWidth: 200
                    Layout.preferredHeight: 70
                    radius: 20
                    color: Pastel.all[index]

                    Reveal {
                        index: parent.index
                        step: 0.08
                    }
                    Text {
                        anchors.centerIn: parent
                        text: "reveal(" + parent.index + ", step: 0.08)"
                        font: Typo.small
                        color: Colors.ink
                    }
                }
            }
        }

        SectionLabel { text: "Sweep band" }
        Row {
            spacing: 14

            Repeater {
                model: 3

                Rectangle {
                    width: 200
                    height: 60
                    radius: 14
                    color: Colors.raised

                    SweepBand {
                        anchors.fill: parent
                        radius: parent.radius
                        highlight: Qt.rgba(1, 1, 1, 0.06)
                        period: 1.7
                    }
                }
            }
            Rectangle {
                y: 13
                width: 34
                height: 34
                radius: 17
                color: Colors.raised

                SweepBand {
                    anchors.fill: parent
                    radius: 17
                    highlight: Qt.rgba(1, 1, 1, 0.06)
                    period: 1.7
                }
            }
            Item {
                y: -6
                width: 72
                height: 72

                Rectangle {
                    anchors.centerIn: parent
                    width: 64
                    height: 64
                    radius: 32
                    color: "transparent"
                    border.width: 8
                    border.color: Colors.raised
                }
                SweepBand {
                    anchors.fill: parent
                    anchors.margins: 4
                    ring: 8
                    highlight: Qt.rgba(1, 1, 1, 0.06)
                    period: 1.7
                }
            }
        }

        SectionLabel { text: "Live" }
        RowLayout {
            spacing: 28

            TextShimmer {
                text: "Reading the sources…"
                font.pixelSize: 28
                font.weight: Font.Light
                font.letterSpacing: -0.4
                base: Colors.muted
                highlight: Colors.text
            }
            PulseDot { color: Colors.accent; size: 8 }
            PulseDot { color: Colors.negative; size: 12 }
            ThinkingDots { color: Colors.accent }
            Elapsed {
                since: new Date((FrameClock.now() + 978307200 - 75) * 1000)
                color: Colors.muted
            }
        }

        SectionLabel { text: "Rolling numbers and press" }
        RowLayout {
            spacing: 28

            RollingNumber {
                value: 62
                text: function (number) { return Math.round(number) + "¢" }
                font.pixelSize: 34
                font.weight: Font.Light
            }
            RollingNumber {
                value: 1234.5
                text: function (number) { return "$" + number.toFixed(2) }
            }
            PillButton { title: "Press me"; prominent: true }
        }
    }
}
