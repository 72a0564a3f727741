import QtQuick
import Ondrika.Design

// The answer to one follow-up question beside the application's mark: the answer, each point with
// its quote (unless it only restates the point) and its source chip, and the note of dropped
// points; or the failure; or, while it is pending, "Thinking it through…".
Item {
    id: message

    required property var turn

    implicitHeight: stack.implicitHeight

    BrandMark {
        y: 2
        size: 24
    }

    Column {
        id: stack
        x: 24 + 14
        width: message.width - x
        spacing: 12

        ReadText {
            objectName: "answerText"
            width: parent.width
            visible: message.turn.phase === "answered"
            text: message.turn.answer ?? ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            lineHeightMode: Text.FixedHeight
            lineHeight: Typo.body.pixelSize * 1.25 + 4
            font: Typo.body
            color: Colors.text
        }
        Repeater {
            model: message.turn.phase === "answered" ? message.turn.points : []
            delegate: Column {
                id: point
                required property var modelData
                objectName: "point"
                width: stack.width
                spacing: 5
                ReadText {
                    width: parent.width
                    text: point.modelData.text
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Typo.small
                    color: Colors.text
                }
                Item {
                    width: parent.width
                    height: evidence.implicitHeight
                    Rectangle {
                        width: 2
                        height: parent.height
                        color: Colors.stroke
                    }
                    Column {
                        id: evidence
                        x: 12
                        width: parent.width - 12
                        spacing: 4
                        ReadText {
                            objectName: "quote"
                            width: parent.width
                            visible: point.modelData.showsQuote
                            text: point.modelData.quote
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font.family: "serif"
                            font.italic: true
                            font.pixelSize: 13
                            color: Colors.muted
                        }
                        CitationChip {
                            objectName: "chip"
                            visible: point.modelData.hasChip
                            number: point.modelData.chipNumber
                            title: point.modelData.chipTitle
                            url: point.modelData.chipUrl
                        }
                    }
                }
            }
        }
        ReadText {
            objectName: "droppedNote"
            width: parent.width
            visible: message.turn.phase === "answered" && (message.turn.dropped ?? "") !== ""
            text: message.turn.dropped ?? ""
            wrapMode: Text.Wrap
            font: Typo.caption
            color: Colors.faint
        }
        ReadText {
            objectName: "turnError"
            width: parent.width
            visible: message.turn.phase === "failed"
            text: message.turn.error
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Typo.body
            color: Colors.muted
        }
        Row {
            objectName: "thinking"
            visible: message.turn.phase === "pending"
            spacing: 10
            ThinkingDots {
                anchors.verticalCenter: parent.verticalCenter
                color: Colors.accent
            }
            TextShimmer {
                anchors.verticalCenter: parent.verticalCenter
                text: "Thinking it through…"
                font: Typo.small
                base: Colors.muted
                highlight: Colors.text
            }
        }
    }
}
