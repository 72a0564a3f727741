import QtQuick
import Ondrika.Design

// One claim of the evidence (or an AI note on the rules): its text, then the quoted words beside a
// bar in the given colour, with the chip of the cited source below them. `claim` is one row of the
// presenter's lists (text, quote, hasChip, chipNumber, chipTitle, chipUrl).
Column {
    id: row

    required property var claim
    property color tint: Colors.faint

    spacing: 6

    ReadText {
        objectName: "claimText"
        visible: row.claim.text !== ""
        width: row.width
        text: row.claim.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Typo.body
        color: Colors.text
    }
    Item {
        width: row.width
        implicitHeight: block.implicitHeight

        Rectangle {
            width: 2
            height: parent.height
            radius: 1
            color: row.tint
            opacity: 0.5
        }
        Column {
            id: block
            x: 12
            width: parent.width - 12
            spacing: 4

            ReadText {
                objectName: "claimQuote"
                width: parent.width
                text: row.claim.quote
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: "DejaVu Serif"
                font.pixelSize: 13
                font.italic: true
                color: Colors.muted
            }
            CitationChip {
                visible: row.claim.hasChip
                number: row.claim.chipNumber
                title: row.claim.chipTitle
                url: row.claim.chipUrl
            }
        }
    }
}
