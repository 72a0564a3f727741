import QtQuick
import QtQuick.Layouts
import Ondrika.Design
import Ondrika.State

// Section 10 of the report, "How the AI read it": how sure the AI is of its typed readings (does
// the news move the odds, do the sources cover the question), measured from the model itself.
Item {
    id: section

    required property ReportPresenter presenter
    readonly property var decisions: presenter.decisions

    implicitHeight: decisions.shown === true ? panel.implicitHeight : 0
    visible: decisions.shown === true

    InfoPanel {
        id: panel
        width: section.width
        title: "How the AI read it"
        trailing: Pressable {
            implicitWidth: 16
            implicitHeight: 16
            text: "About these readings"
            help: "How sure the AI is of its own reading, measured from the model itself. It is not the chance of the event. These readings are graded as markets resolve, and only start moving prices once they prove they beat the market."
            contentItem: Icon { name: "info.circle"; size: 12; color: Colors.faint }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 12

            ReadText {
                Layout.fillWidth: true
                text: section.decisions.intro || ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Typo.caption
                color: Colors.faint
            }
            ReportMeter {
                objectName: "newsMeter"
                visible: !!section.decisions.news
                Layout.fillWidth: true
                meter: section.decisions.news || ({ title: "", options: [], muted: false, verdict: "" })
                presenter: section.presenter
            }
            Item {
                visible: (section.decisions.coverageText || "") !== ""
                Layout.fillWidth: true
                implicitHeight: visible ? Math.max(coverageTitle.implicitHeight, coverageText.implicitHeight) : 0

                Text {
                    id: coverageTitle
                    width: 190
                    text: "Do the sources cover it?"
                    textFormat: Text.PlainText
                    font: Typo.small
                    color: Colors.muted
                }
                ReadText {
                    id: coverageText
                    objectName: "coverageText"
                    x: 204
                    width: parent.width - 204
                    text: section.decisions.coverageText || ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Typo.small
                    color: Colors.text
                }
            }
            ReportMeter {
                objectName: "coverageMeter"
                visible: !!section.decisions.coverage
                Layout.fillWidth: true
                meter: section.decisions.coverage || ({ title: "", options: [], muted: false, verdict: "" })
                presenter: section.presenter
            }
        }
    }
}
