import QtQuick
import QtQuick.Layouts
import Ondrika.Design
import Ondrika.Pieces
import Ondrika.State

// Section 1 of the report: the verdict card, opening with the sentence of a failed AI reading when
// there is one. With a bet call: the call in large type with its
// confidence, what a share pays and the verdict in a line; without one: the verdict's title and
// reason. The AI's brief follows when the report has no news claims. The market's picture leans
// in the top corner; the card's colour says how sure the call is, or what the verdict is.
// The report view (AnswerView) sets `width` and hands every section its one `presenter`.
Item {
    id: section

    required property ReportPresenter presenter
    readonly property var card: presenter.verdict

    implicitHeight: card.tint === undefined ? 0 : content.implicitHeight + 48

    ReportTintMap { id: tints }

    TicketShape {
        objectName: "verdictCard"
        anchors.fill: parent
        radius: 26
        notch: 9
        color: tints.color(section.card.tint)
    }
    RowLayout {
        id: content
        x: 26
        y: 24
        width: section.width - 52
        spacing: 16

        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            spacing: 10

            ReadText {
                objectName: "verdictTopLine"
                Layout.fillWidth: true
                text: section.card.topLine || ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font.family: Typo.family
                font.pixelSize: 14
                font.weight: Font.Medium
                color: Colors.ink
                opacity: 0.75
            }
            // A failed AI reading, said first: what follows rests on the market alone.
            ReadText {
                objectName: "aiFailure"
                visible: text !== ""
                Layout.fillWidth: true
                text: section.card.aiFailure || ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: Typo.family
                font.pixelSize: 13
                font.weight: Font.Medium
                color: Colors.ink
            }
            // The call and its confidence on one line; in a narrow card (the research sheet's side
            // pane) the confidence goes under the call instead of over it.
            GridLayout {
                visible: section.card.hasCall === true
                Layout.fillWidth: true
                columns: section.width < 480 ? 1 : 3
                columnSpacing: 14
                rowSpacing: 6

                ReadText {
                    objectName: "callTitle"
                    Layout.fillWidth: true
                    Layout.maximumWidth: implicitWidth
                    text: section.card.callTitle || ""
                    textFormat: Text.PlainText
                    font.family: Typo.family
                    font.pixelSize: 44
                    font.weight: Font.Bold
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 22
                    maximumLineCount: 1
                    color: Colors.ink
                }
                ConfidenceChip {
                    Layout.alignment: Qt.AlignVCenter
                    confidence: Math.max(0, section.card.confidence || 0)
                }
                Item {
                    visible: parent.columns > 1
                    Layout.fillWidth: true
                }
            }
            ReadText {
                objectName: "payoffLine"
                visible: section.card.hasCall === true
                Layout.fillWidth: true
                text: section.card.payoff || ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: Typo.figures
                font.pixelSize: 15
                font.weight: Font.DemiBold
                color: Colors.ink
            }
            ReadText {
                objectName: "callVerdictLine"
                visible: section.card.hasCall === true
                Layout.fillWidth: true
                text: section.card.callLine || ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                lineHeight: 1.15
                font.family: Typo.family
                font.pixelSize: 13
                color: Colors.ink
                opacity: 0.75
            }
            ReadText {
                objectName: "verdictTitle"
                visible: section.card.hasCall === false
                Layout.fillWidth: true
                text: section.card.title || ""
                textFormat: Text.PlainText
                font.family: Typo.family
                font.pixelSize: 40
                font.weight: Font.DemiBold
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 24
                maximumLineCount: 1
                color: Colors.ink
            }
            ReadText {
                objectName: "verdictReason"
                visible: section.card.hasCall === false
                Layout.fillWidth: true
                text: section.card.reason || ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                lineHeight: 1.2
                font.family: Typo.family
                font.pixelSize: 15
                color: Colors.ink
            }
            ReadText {
                objectName: "verdictBrief"
                visible: text !== ""
                Layout.fillWidth: true
                text: section.card.brief || ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: Typo.family
                font.pixelSize: 13
                color: Colors.ink
                opacity: 0.7
            }
        }
        Item {
            Layout.alignment: Qt.AlignTop
            Layout.leftMargin: 8
            implicitWidth: 72
            implicitHeight: 72

            MarketThumb {
                market: section.presenter.market
                size: 72
                rotation: -6
            }
        }
    }
}
