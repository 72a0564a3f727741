import QtQuick
import QtQuick.Layouts
import Ondrika.Design

// One line of the copy log: its mark, who was copied into what, how and when, and the dollars.
RowLayout {
    id: row

    required property var entry

    Layout.fillWidth: true
    Layout.topMargin: 6
    Layout.bottomMargin: 6
    spacing: 10

    Icon {
        name: row.entry.symbol
        size: 12
        color: row.entry.tint === "positive" ? Colors.positive
             : row.entry.tint === "negative" ? Colors.negative : Colors.faint
    }
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 1
        ReadText {
            Layout.fillWidth: true
            text: row.entry.line
            textFormat: Text.PlainText
            font: Typo.small
            color: Colors.text
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        ReadText {
            Layout.fillWidth: true
            text: row.entry.detail
            textFormat: Text.PlainText
            font: Typo.caption
            color: Colors.faint
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }
    ReadText {
        text: row.entry.amount
        textFormat: Text.PlainText
        font.family: Typo.figures
        font.pixelSize: Typo.small.pixelSize
        color: Colors.text
    }
}
