pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Ondrika.Design
import Ondrika.Pieces
import Ondrika.State

// The track record: the graded analyses' figures, the signals on trial, the engine check with
// its calibration, the graded list and the signals allowed to move a price.
PageFrame {
    id: page

    required property var shell

    title: "Track record"
    subtitle: "I only adjust a market's price when that adjustment has beaten the market on past markets I never trained on. Below is how each signal is doing, checked on this computer from public data."
    trailing: PillButton {
        objectName: "runCheck"
        title: record.checkTitle
        icon.name: "arrow.clockwise"
        prominent: record.checkProminent
        enabled: !record.checking
        onClicked: record.runCheck()
    }

    TrackRecordPresenter {
        id: record
        state: page.shell.state
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 14
        Repeater {
            model: record.tiles
            delegate: TicketTile {
                required property var modelData
                required property int index
                Layout.fillWidth: true
                label: modelData.label
                value: modelData.value
                caption: modelData.caption
                color: [Pastel.mint, Pastel.yellow, Pastel.lilac][index]
                symbol: ["checkmark.seal", "hourglass", "chart.bar"][index]
            }
        }
    }

    SignalGradesPanel {
        Layout.fillWidth: true
        rows: record.trials
    }

    InfoPanel {
        objectName: "checkProgress"
        visible: record.checking
        Layout.fillWidth: true
        title: "Running the check"
        spacing: Spacing.row
        trailing: PulseDot { size: 8; visible: record.checking }
        LimeBar {
            Layout.fillWidth: true
            p: record.checkFraction
            active: true
        }
        TextShimmer {
            Layout.fillWidth: true
            text: record.checkStage
            font: Typo.small
        }
    }

    EmptyState {
        visible: record.showInvitation
        Layout.fillWidth: true
        icon: "checkmark.seal"
        text: "Run the check to test the engine on thousands of markets that have already resolved. It takes about 5–10 minutes."
    }

    ColumnLayout {
        objectName: "checkResult"
        visible: record.hasResult
        Layout.fillWidth: true
        spacing: 18
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 8
            ReadText {
                Layout.fillWidth: true
                text: record.headline
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: Typo.family
                font.pixelSize: 24
                font.weight: Font.DemiBold
                color: record.trusted ? Colors.positive : Colors.text
            }
            ReadText {
                Layout.fillWidth: true
                text: record.explanation
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Typo.body
                color: Qt.rgba(Colors.text.r, Colors.text.g, Colors.text.b, 0.85)
            }
            ReadText {
                Layout.fillWidth: true
                text: record.statsLine
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Typo.caption
                color: Colors.faint
            }
        }
        InfoPanel {
            Layout.fillWidth: true
            title: "Are prices honest? When the market said…"
            spacing: Spacing.row
            Repeater {
                model: record.buckets
                delegate: RowLayout {
                    required property var modelData
                    Layout.fillWidth: true
                    spacing: 12
                    ReadText {
                        Layout.preferredWidth: 64
                        text: modelData.label
                        textFormat: Text.PlainText
                        font.family: Typo.figures
                        font.pixelSize: Typo.small.pixelSize
                        color: Colors.muted
                    }
                    Item {
                        id: bar
                        Layout.fillWidth: true
                        implicitHeight: 12
                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width
                            height: 10
                            radius: 5
                            color: Colors.raised
                        }
                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width * modelData.avgPrice
                            height: 10
                            radius: 5
                            color: Pastel.violet
                            opacity: 0.8
                        }
                        Rectangle {
                            x: bar.width * modelData.yesRate - 6
                            anchors.verticalCenter: parent.verticalCenter
                            width: 12
                            height: 12
                            radius: 6
                            color: Colors.accent
                            border.width: 3
                            border.color: Colors.surface
                        }
                    }
                    ReadText {
                        Layout.preferredWidth: 130
                        text: modelData.happened
                        textFormat: Text.PlainText
                        font.family: Typo.figures
                        font.pixelSize: Typo.small.pixelSize
                        color: Colors.text
                    }
                }
            }
            ReadText {
                text: "Bar: the price people paid. Dot: how often it actually happened."
                textFormat: Text.PlainText
                font: Typo.caption
                color: Colors.faint
            }
        }
    }

    InfoPanel {
        id: gradedPanel
        objectName: "gradedPanel"
        Layout.fillWidth: true
        title: "Your analyses, graded"
        spacing: Spacing.block
        // Every result chip is as wide as the widest result, so the prices before it end on one line.
        readonly property real resultWidth: Math.ceil(Math.max(gradedPanel.resolvedYes.advanceWidth, gradedPanel.resolvedNo.advanceWidth)) + 16
        readonly property font resultFont: Qt.font({ family: Typo.family, pixelSize: 11, weight: Font.DemiBold })
        readonly property TextMetrics resolvedYes: TextMetrics { font: gradedPanel.resultFont; text: "Resolved Yes" }
        readonly property TextMetrics resolvedNo: TextMetrics { font: gradedPanel.resultFont; text: "Resolved No" }
        ReadText {
            objectName: "gradedSummary"
            Layout.fillWidth: true
            text: record.summary
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Typo.body
            color: Colors.text
        }
        ColumnLayout {
            objectName: "gradedRows"
            Layout.fillWidth: true
            spacing: 0
            Repeater {
                model: record.graded
                delegate: Item {
                    id: gradedRow
                    required property var modelData
                    objectName: "gradedRow"
                    Layout.fillWidth: true
                    // Room above and below the line, so the list reads as a table.
                    implicitHeight: gradedLine.implicitHeight + 2 * Spacing.row
                    RowLayout {
                        id: gradedLine
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 10
                        ElidedText {
                            objectName: "gradedQuestion"
                            Layout.fillWidth: true
                            text: gradedRow.modelData.question
                            font: Typo.small
                            color: Colors.text
                        }
                        ReadText {
                            objectName: "gradedPrice"
                            text: gradedRow.modelData.price
                            textFormat: Text.PlainText
                            font: Typo.caption
                            color: Colors.muted
                        }
                        Rectangle {
                            objectName: "gradedResult"
                            implicitWidth: Math.max(resolved.implicitWidth + 16, gradedPanel.resultWidth)
                            implicitHeight: resolved.implicitHeight + 6
                            radius: height / 2
                            color: Colors.paper
                            ReadText {
                                id: resolved
                                anchors.centerIn: parent
                                text: gradedRow.modelData.resolved
                                textFormat: Text.PlainText
                                font: gradedPanel.resultFont
                                color: Colors.ink
                            }
                        }
                    }
                }
            }
        }
        ReadText {
            visible: record.picksLine !== ""
            Layout.fillWidth: true
            text: record.picksLine
            textFormat: Text.PlainText
            font: Typo.body
            color: Colors.text
        }
        PillButton {
            objectName: "checkResolved"
            title: "Check for resolved markets"
            icon.name: "arrow.clockwise"
            prominent: true
            enabled: record.canCheckResolved
            onClicked: record.checkResolved()
        }
    }

    InfoPanel {
        Layout.fillWidth: true
        title: "What's allowed to move a price"
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 14
            Repeater {
                model: record.signalRows
                delegate: RowLayout {
                    required property var modelData
                    objectName: "signalRow"
                    Layout.fillWidth: true
                    spacing: 12
                    Icon {
                        Layout.alignment: Qt.AlignTop
                        name: modelData.validated ? "checkmark.circle.fill" : "circle.dashed"
                        color: modelData.validated ? Colors.positive : Colors.faint
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        RowLayout {
                            spacing: 8
                            ReadText {
                                text: modelData.name
                                textFormat: Text.PlainText
                                font: Typo.bodyMedium
                                color: Colors.text
                            }
                            Rectangle {
                                implicitWidth: tag.implicitWidth + 12
                                implicitHeight: tag.implicitHeight + 4
                                radius: height / 2
                                color: Qt.rgba(modelData.validated ? Colors.positive.r : Colors.faint.r,
                                               modelData.validated ? Colors.positive.g : Colors.faint.g,
                                               modelData.validated ? Colors.positive.b : Colors.faint.b, 0.15)
                                ReadText {
                                    id: tag
                                    anchors.centerIn: parent
                                    text: modelData.tag
                                    textFormat: Text.PlainText
                                    font.family: Typo.family
                                    font.pixelSize: 10
                                    font.weight: Font.Bold
                                    color: modelData.validated ? Colors.positive : Colors.muted
                                }
                            }
                        }
                        ReadText {
                            Layout.fillWidth: true
                            text: modelData.note
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font: Typo.caption
                            color: Colors.muted
                        }
                    }
                }
            }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 1
                color: Colors.stroke
            }
            Toggle {
                objectName: "experimentalSignals"
                text: "Also use experimental signals (not yet proven)"
                labelColor: Colors.text
                checked: record.experimental
                onSwitched: on => record.experimental = on
            }
        }
    }
}
