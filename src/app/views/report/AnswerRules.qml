import QtQuick
import QtQuick.Layouts
import Ondrika.Design
import Ondrika.State

// Section 9 of the report, the rules check: whether the resolution rules look clear, need a
// careful read or look risky, with the sentences that say so, the AI's notes on the rules and the
// sentence that makes the market settle on reporting. Hidden when there is nothing to say.
Item {
    id: section

    required property ReportPresenter presenter
    readonly property var rules: presenter.rules

    implicitHeight: rules.shown === true ? panel.implicitHeight : 0
    visible: rules.shown === true

    ReportTintMap { id: tints }

    InfoPanel {
        id: panel
        width: section.width
        title: "Rules check"

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 12

            Item {
                Layout.fillWidth: true
                implicitHeight: Math.max(stateText.implicitHeight, stateIcon.implicitHeight)

                Icon {
                    id: stateIcon
                    y: 1
                    name: section.rules.icon || ""
                    size: Typo.body.pixelSize
                    color: tints.color(section.rules.tint)
                }
                ReadText {
                    id: stateText
                    objectName: "rulesState"
                    x: 24
                    width: parent.width - 24
                    text: section.rules.text || ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Typo.body
                    color: Colors.text
                }
            }
            Repeater {
                model: section.rules.quotes || []

                ReportRuleQuote {
                    required property var modelData
                    objectName: "ruleQuote"
                    Layout.fillWidth: true
                    Layout.leftMargin: 10
                    quote: modelData.quote
                    why: modelData.why
                    tint: tints.color(modelData.tint)
                }
            }
            Repeater {
                model: section.rules.aiNotes || []

                ReportClaimRow {
                    required property var modelData
                    objectName: "ruleNote"
                    Layout.fillWidth: true
                    claim: modelData
                    tint: tints.color(section.rules.tint)
                }
            }
            Item {
                visible: (section.rules.reportingBased || "") !== ""
                Layout.fillWidth: true
                implicitHeight: visible ? reportingText.implicitHeight : 0

                Icon { y: 1; name: "info.circle"; size: Typo.small.pixelSize; color: Colors.muted }
                Text {
                    id: reportingText
                    x: 22
                    width: parent.width - 22
                    text: "No single official source decides this: the outcome depends on how events are reported or defined."
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Typo.small
                    color: Colors.text
                }
            }
            ReportRuleQuote {
                objectName: "reportingQuote"
                visible: (section.rules.reportingBased || "") !== ""
                Layout.fillWidth: true
                Layout.leftMargin: 10
                quote: section.rules.reportingBased || ""
                tint: Colors.muted
            }
        }
    }
}
