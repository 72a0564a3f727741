import QtQuick
import QtQuick.Layouts
import Ondrika.Design
import Ondrika.State

// Section 8 of the report, "What the sources say": the AI's news claims grouped by the outcome
// each favours, a tally when there are two groups or more, the AI's brief, then each group with
// its first claim (all of them once the quotes button is pressed), and notes on claims counted as
// context only or removed. Nothing without news claims.
Item {
    id: section

    required property ReportPresenter presenter
    readonly property var evidence: presenter.evidence

    implicitHeight: evidence.shown === true ? panel.implicitHeight : 0
    visible: evidence.shown === true

    ReportTintMap { id: tints }

    InfoPanel {
        id: panel
        width: section.width
        title: "What the sources say"
        count: section.evidence.count || 0

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 16

            ReportTally {
                objectName: "tally"
                visible: section.evidence.showTally === true
                Layout.fillWidth: true
                items: section.evidence.tally || []
                presenter: section.presenter
            }
            ReadText {
                objectName: "evidenceBrief"
                visible: text !== ""
                Layout.fillWidth: true
                text: section.evidence.brief || ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Typo.small
                color: Colors.muted
            }
            Repeater {
                model: section.evidence.groups || []

                ColumnLayout {
                    id: group
                    required property var modelData
                    objectName: "claimGroup"
                    Layout.fillWidth: true
                    spacing: 12

                    Row {
                        spacing: 8

                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 6
                            height: 6
                            radius: 3
                            color: tints.color(group.modelData.tint)
                        }
                        Text {
                            Accessible.role: Accessible.Heading
                            Accessible.name: text
                            text: group.modelData.label
                            textFormat: Text.PlainText
                            font.family: Typo.family
                            font.pixelSize: 13
                            font.weight: Font.DemiBold
                            color: Colors.text
                        }
                    }
                    Repeater {
                        model: group.modelData.claims

                        ReportClaimRow {
                            required property var modelData
                            objectName: "claimRow"
                            Layout.fillWidth: true
                            claim: modelData
                            tint: tints.color(group.modelData.tint)
                        }
                    }
                }
            }
            Flow {
                Layout.fillWidth: true
                spacing: 18
                visible: section.evidence.quotesButton === true || (section.evidence.contextNote || "") !== ""
                         || (section.evidence.droppedNote || "") !== ""

                ReportToggle {
                    objectName: "quotesButton"
                    visible: section.evidence.quotesButton === true
                    title: section.evidence.quotesTitle || ""
                    symbol: "text.quote"
                    onClicked: section.presenter.toggleQuotes()
                }
                Row {
                    visible: (section.evidence.contextNote || "") !== ""
                    spacing: 5

                    Icon { name: "info.circle"; size: 12; color: Colors.faint }
                    ReadText {
                        objectName: "contextNote"
                        text: section.evidence.contextNote || ""
                        textFormat: Text.PlainText
                        font: Typo.caption
                        color: Colors.faint
                    }
                }
                Row {
                    visible: (section.evidence.droppedNote || "") !== ""
                    spacing: 5

                    Icon { name: "scissors"; size: 12; color: Colors.faint }
                    ReadText {
                        objectName: "droppedNote"
                        text: section.evidence.droppedNote || ""
                        textFormat: Text.PlainText
                        font: Typo.caption
                        color: Colors.faint
                    }
                }
            }
        }
    }
}
