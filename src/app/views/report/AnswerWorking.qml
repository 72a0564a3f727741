import QtQuick
import QtQuick.Layouts
import Ondrika.Design
import Ondrika.State

// Section 12 of the report: two toggles that show the fair value's steps (each marked used or
// shown only) and the numbered sources the analysis read, links for those with a web address.
Item {
    id: section

    required property ReportPresenter presenter
    readonly property var working: presenter.working

    implicitHeight: content.implicitHeight

    ColumnLayout {
        id: content
        width: section.width
        spacing: 12

        Row {
            spacing: 18

            ReportToggle {
                objectName: "workingToggle"
                title: section.working.workingTitle || ""
                symbol: "function"
                onClicked: section.presenter.toggleWorking()
            }
            ReportToggle {
                objectName: "sourcesToggle"
                title: section.working.sourcesTitle || ""
                symbol: "books.vertical"
                onClicked: section.presenter.toggleSources()
            }
        }
        Rectangle {
            objectName: "stepsPanel"
            visible: section.presenter.showWorking
            Layout.fillWidth: true
            implicitHeight: steps.implicitHeight + 28
            radius: 12
            color: Colors.surface

            Column {
                id: steps
                x: 14
                y: 14
                width: parent.width - 28
                spacing: 8

                Repeater {
                    model: section.working.steps || []

                    Item {
                        required property var modelData
                        objectName: "stepRow"
                        width: steps.width
                        implicitHeight: stepText.implicitHeight

                        Icon {
                            y: 2
                            name: modelData.applied ? "checkmark.circle.fill" : "circle"
                            size: 11
                            color: modelData.applied ? Colors.positive : Colors.faint
                        }
                        Column {
                            id: stepText
                            x: 22
                            width: parent.width - 22 - 60
                            spacing: 2

                            Text {
                                width: parent.width
                                text: modelData.label
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                font: Typo.small
                                color: Colors.text
                            }
                            Text {
                                width: parent.width
                                visible: text !== ""
                                text: modelData.note
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                font: Typo.caption
                                color: Colors.faint
                            }
                        }
                        Text {
                            anchors.right: parent.right
                            text: modelData.lead
                            textFormat: Text.PlainText
                            font.family: Typo.figures
                            font.pixelSize: Typo.small.pixelSize
                            color: Colors.muted
                        }
                    }
                }
            }
        }
        Rectangle {
            objectName: "sourcesPanel"
            visible: section.presenter.showSources
            Layout.fillWidth: true
            implicitHeight: sources.implicitHeight + 28
            radius: 12
            color: Colors.surface

            Column {
                id: sources
                x: 14
                y: 14
                width: parent.width - 28
                spacing: 6

                Repeater {
                    model: section.working.sources || []

                    Item {
                        required property var modelData
                        objectName: "sourceRow"
                        width: sources.width
                        implicitHeight: Math.max(sourceText.implicitHeight, 14)

                        Text {
                            width: 18
                            horizontalAlignment: Text.AlignRight
                            text: modelData.number
                            textFormat: Text.PlainText
                            font.family: Typo.figures
                            font.pixelSize: 11
                            font.weight: Font.Bold
                            color: Colors.accent
                        }
                        Text {
                            id: sourceText
                            x: 26
                            width: parent.width - 26
                            text: modelData.text
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            maximumLineCount: modelData.url !== "" ? 2 : 1000
                            elide: Text.ElideRight
                            font.family: Typo.family
                            font.pixelSize: Typo.small.pixelSize
                            font.underline: modelData.url !== "" && link.containsMouse
                            color: modelData.url !== "" ? Colors.accent : Colors.text

                            MouseArea {
                                id: link
                                anchors.fill: parent
                                enabled: modelData.url !== ""
                                hoverEnabled: true
                                cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
                                onClicked: section.presenter.openLink(modelData.url)
                            }
                        }
                    }
                }
            }
        }
    }
}
