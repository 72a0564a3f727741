import QtQuick
import QtQuick.Layouts
import Ondrika.Design
import Ondrika.State

// Section 2 of the report: why the bet call's side should win and what could go wrong, and below
// them the reminder that the pick is an AI call with the graded-picks record. Nothing without a bet
// call.
Item {
    id: section

    required property ReportPresenter presenter
    readonly property var reasons: presenter.reasons

    implicitHeight: reasons.shown === true ? content.implicitHeight : 0
    visible: reasons.shown === true

    ColumnLayout {
        id: content
        width: section.width
        spacing: 10

        // Side by side in the thread; one above the other in a narrow column (the research sheet's
        // side pane), where two would not fit.
        GridLayout {
            Layout.fillWidth: true
            columns: section.width < 620 ? 1 : 2
            columnSpacing: 14
            rowSpacing: 14

            InfoPanel {
                Layout.alignment: Qt.AlignTop
                Layout.preferredWidth: 1
                title: section.reasons.whyTitle || ""

                Column {
                    Layout.fillWidth: true
                    spacing: 8

                    Repeater {
                        model: section.reasons.why || []

                        ReportBullet {
                            required property string modelData
                            objectName: "whyBullet"
                            width: parent.width
                            text: modelData
                            icon: "checkmark.circle.fill"
                            tint: Colors.positive
                        }
                    }
                }
            }
            InfoPanel {
                Layout.alignment: Qt.AlignTop
                Layout.preferredWidth: 1
                title: "What could go wrong"

                Column {
                    Layout.fillWidth: true
                    spacing: 8

                    Repeater {
                        model: section.reasons.risks || []

                        ReportBullet {
                            required property string modelData
                            objectName: "riskBullet"
                            width: parent.width
                            text: modelData
                            icon: "exclamationmark.triangle.fill"
                            tint: Colors.caution
                        }
                    }
                }
            }
        }
        ReadText {
            objectName: "recordLine"
            Layout.fillWidth: true
            text: section.reasons.recordLine || ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Typo.caption
            color: Colors.faint
        }
    }
}
