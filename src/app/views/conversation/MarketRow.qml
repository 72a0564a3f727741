import QtQuick
import Ondrika.Design
import Ondrika.State

// One market on one compact line: its question (at most two lines) over the venue, the day's
// volume and the end date, and at the right the first outcome's price over its name. It has no
// actions of its own: the lists that show it wrap it in a button.
Item {
    id: row

    required property var market
    readonly property string outcome: ConversationText.firstOutcome(market)

    implicitHeight: Math.max(texts.implicitHeight, price.implicitHeight) + 20
    implicitWidth: 480

    Column {
        id: texts
        anchors.left: parent.left
        anchors.right: price.visible ? price.left : parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 3

        ReadText {
            objectName: "rowQuestion"
            width: parent.width
            text: ConversationText.question(row.market)
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font: Typo.body
            color: Colors.text
        }
        ReadText {
            objectName: "rowDetail"
            width: parent.width
            text: ConversationText.detail(row.market)
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: Typo.caption
            color: Colors.faint
        }
    }

    Column {
        id: price
        visible: row.outcome !== ""
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 1

        Text {
            anchors.right: parent.right
            text: ConversationText.firstPercent(row.market)
            textFormat: Text.PlainText
            font: Typo.number
            color: Colors.text
        }
        Text {
            anchors.right: parent.right
            text: row.outcome
            textFormat: Text.PlainText
            font: Typo.caption
            color: Colors.faint
        }
    }
}
