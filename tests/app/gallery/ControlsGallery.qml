import QtQuick
import QtQuick.Layouts
import Ondrika.Design

// Every token and basic control on one page: the brand mark, palette and pastels, the type
// scale and its four weights, figures of one width, section labels, a page header, pill buttons
// (one with the keyboard's focus ring) and citation chips.
Item {
    id: gallery

    ColumnLayout {
        x: 32
        y: 28
        width: gallery.width - 64
        spacing: 26

        RowLayout {
            spacing: 14

            BrandMark { size: 16 }
            BrandMark { size: 32 }
            BrandMark { objectName: "brandMark"; size: 64 }
            Text {
                text: "Ondrika"
                font.pixelSize: 28
                font.weight: Font.Light
                color: Colors.text
            }
        }

        PageHeader {
            Layout.fillWidth: true
            title: "Design kit"
            subtitle: "The colours, type, controls and marks that every screen draws with. A subtitle that is longer than one line wraps onto the next one instead of being cut."
        }

        ColumnLayout {
            spacing: 10

            SectionLabel { text: "Palette" }
            Flow {
                Layout.preferredWidth: gallery.width - 64
                spacing: 8

                Repeater {
                    model: ["canvas", "surface", "raised", "stroke", "text", "muted", "faint", "accent", "onAccent", "positive",
                        "negative", "caution", "paper", "ink", "inkMuted", "inkLine", "lavender", "pink", "mint"]

                    Rectangle {
                        required property string modelData
                        width: 96
                        height: 46
                        radius: 10
                        color: Colors[modelData]
                        border.color: Colors.stroke

                        Text {
                            anchors.left: parent.left
                            anchors.bottom: parent.bottom
                            anchors.margins: 6
                            text: parent.modelData
                            font: Typo.caption
                            color: Qt.colorEqual(parent.color, Colors.text) || parent.color.hslLightness > 0.6 ? Colors.ink : Colors.text
                        }
                    }
                }
            }
            SectionLabel { text: "Pastels" }
            Row {
                spacing: 8

                Repeater {
                    model: Pastel.all

                    Rectangle {
                        required property color modelData
                        required property int index
                        width: 96
                        height: 46
                        radius: 10
                        color: modelData

                        Text {
                            anchors.left: parent.left
                            anchors.bottom: parent.bottom
                            anchors.margins: 6
                            text: "all[" + parent.index + "]"
                            font: Typo.caption
                            color: Colors.ink
                        }
                    }
                }
                Repeater {
                    model: [["mint", Pastel.mint], ["yellow", Pastel.yellow], ["lilac", Pastel.lilac], ["violet", Pastel.violet]]

                    Rectangle {
                        required property var modelData
                        width: 96
                        height: 46
                        radius: 10
                        color: modelData[1]

                        Text {
                            anchors.left: parent.left
                            anchors.bottom: parent.bottom
                            anchors.margins: 6
                            text: parent.modelData[0]
                            font: Typo.caption
                            color: Colors.ink
                        }
                    }
                }
            }
        }

        ColumnLayout {
            spacing: 8

            SectionLabel { text: "Type scale" }
            Text { text: "body 15 — The market moved four points overnight"; font: Typo.body; color: Colors.text }
            Text { text: "bodyMedium 15 — Fair value 62¢ against 55¢"; font: Typo.bodyMedium; color: Colors.text }
            Text { text: "small 13 — Checked against three sources"; font: Typo.small; color: Colors.muted }
            Text { text: "caption 12 — Updated a minute ago"; font: Typo.caption; color: Colors.muted }
            Text { text: "label 11 — SECTION"; font: Typo.label; color: Colors.faint }
            Text { text: "number 15 — 1,234.50  9,876.01"; font: Typo.number; color: Colors.text }

            RowLayout {
                spacing: 28

                Repeater {
                    model: [[Font.Light, "Light 300"], [Font.Normal, "Regular 400"], [Font.Medium, "Medium 500"], [Font.DemiBold, "Semibold 600"]]

                    Text {
                        required property var modelData
                        text: modelData[1]
                        font.family: Typo.family
                        font.pixelSize: 22
                        font.weight: modelData[0]
                        color: Colors.text
                    }
                }
                // Figures of one width: the two boxes hug their numbers and come out equal.
                Column {
                    spacing: 4

                    Repeater {
                        model: ["1,111.11", "8,888.88"]

                        Rectangle {
                            required property string modelData
                            width: figure.implicitWidth + 8
                            height: figure.implicitHeight + 4
                            radius: 4
                            color: Colors.raised

                            Text {
                                id: figure
                                anchors.centerIn: parent
                                text: parent.modelData
                                font: Typo.number
                                color: Colors.text
                            }
                        }
                    }
                }
            }
        }

        ColumnLayout {
            spacing: 12

            SectionLabel { text: "Pill buttons" }
            RowLayout {
                spacing: 10

                PillButton { title: "Analyse"; prominent: true; icon.name: "sparkles" }
                PillButton { title: "Buy Yes"; prominent: true }
                PillButton { title: "Refresh"; icon.name: "arrow.clockwise" }
                PillButton { title: "Cancel" }
                PillButton { title: "Not now"; enabled: false }
                PillButton {
                    // Focus goes only to an item in a window: taken once the page is in one.
                    readonly property bool placed: Window.window !== null
                    title: "Focused from the keyboard"
                    onPlacedChanged: forceActiveFocus(Qt.TabFocusReason)
                }
            }
            SectionLabel { text: "Citation chips" }
            RowLayout {
                spacing: 8

                CitationChip { number: 1; title: "Reuters"; url: "https://www.reuters.com/markets/" }
                CitationChip { number: 2; title: "Market rules" }
                CitationChip { number: 12; title: "Associated Press: the vote count, county by county"; url: "https://apnews.com/" }
                CitationChip { number: 1234; title: "Wide number" }
                CitationChip { Layout.maximumWidth: 150; number: 7; title: "A title too long for the room it is given" }
            }
        }

        ColumnLayout {
            spacing: 10

            SectionLabel { text: "Symbols" }
            Flow {
                Layout.preferredWidth: gallery.width - 64
                spacing: 14

                Repeater {
                    model: Icons.symbols()

                    Icon {
                        required property string modelData
                        name: modelData
                        size: 16
                        color: Colors.muted
                    }
                }
            }
        }
    }
}
