import QtQuick
import Ondrika.Design

// The user's request on the right: the screenshot (when it loads), then the text on a bubble. A
// long request shows its first lines and "Show all", which opens the whole text.
Item {
    id: message

    property string prompt
    property url image
    property bool whole: false

    implicitHeight: stack.implicitHeight

    Column {
        id: stack
        anchors.right: parent.right
        width: Math.min(parent.width - 120, Math.max(shot.visible ? shot.width : 0, bubble.visible ? bubble.width : 0))
        spacing: 8

        Image {
            id: shot
            objectName: "screenshot"
            anchors.right: parent.right
            visible: status === Image.Ready
            source: message.image
            asynchronous: false
            fillMode: Image.PreserveAspectFit
            sourceSize.width: 280 * 2
            width: Math.min(280, 200 * implicitWidth / Math.max(1, implicitHeight))
            height: width * implicitHeight / Math.max(1, implicitWidth)
        }
        Rectangle {
            id: bubble
            objectName: "promptBubble"
            anchors.right: parent.right
            visible: message.prompt !== ""
            width: Math.min(message.width - 120, words.implicitWidth + 32)
            height: words.implicitHeight + (showAll.visible ? 6 + showAll.height : 0) + 22
            radius: 20
            color: Colors.surface
            ReadText {
                id: words
                x: 16
                y: 11
                width: bubble.width - 32
                text: message.prompt
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: message.whole ? 2147483647 : 8
                elide: Text.ElideRight
                font: Typo.body
                color: Colors.text
            }
            Pressable {
                id: showAll
                objectName: "showAllPrompt"
                x: 16
                y: words.y + words.implicitHeight + 6
                visible: words.truncated && !message.whole
                text: "Show all"
                leftPadding: 0
                rightPadding: 0
                implicitWidth: implicitContentWidth
                implicitHeight: implicitContentHeight
                onClicked: message.whole = true
                contentItem: Text {
                    text: showAll.text
                    textFormat: Text.PlainText
                    font: Typo.small
                    color: showAll.highlighted ? Colors.text : Colors.accent
                }
                background: Item {}
            }
        }
    }
}
