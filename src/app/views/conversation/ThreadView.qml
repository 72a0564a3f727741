import QtQuick
import Ondrika.Design
import Ondrika.State

// One analysis read as a conversation: the request on the right, the answer on the left (progress,
// then the report, or the failure with the markets offered), every follow-up with its answer, and
// the composer pinned below, where the thread fades out. Each change of the follow-ups moves the
// thread to its end; the report's arrival does not.
Item {
    id: thread

    required property var shell
    readonly property alias presenter: threadModel
    readonly property alias flick: scroller

    ThreadPresenter {
        id: threadModel
        state: thread.shell ? thread.shell.state : null
        onTurnsChanged: Qt.callLater(thread.scrollToEnd)
    }

    function scrollToEnd() {
        stack.forceLayout()
        toEnd.to = Math.max(0, scroller.contentHeight - scroller.height)
        toEnd.restart()
    }

    Flickable {
        id: scroller
        objectName: "threadScroll"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        contentWidth: width
        contentHeight: column.height + strip.height
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        FocusInView {
            flickable: scroller
        }

        NumberAnimation {
            id: toEnd
            target: scroller
            property: "contentY"
            duration: 350
            easing.type: Easing.InOutCubic
        }

        ContentColumn {
            id: column
            width: scroller.width - 64
            x: 32
            maximumWidth: 980 - 64

            Column {
                id: stack
                topPadding: 36
                bottomPadding: 40
                spacing: 28

                UserMessage {
                    width: parent.width
                    visible: threadModel.hasLive
                    prompt: threadModel.prompt
                    image: threadModel.image
                }
                AssistantMessage {
                    objectName: "assistant"
                    width: parent.width
                    visible: threadModel.hasLive
                    presenter: threadModel
                    shell: thread.shell
                }
                Repeater {
                    model: threadModel.turns
                    delegate: Column {
                        id: turnRow
                        required property var modelData
                        objectName: "turn"
                        width: parent.width
                        spacing: 28
                        UserMessage {
                            width: parent.width
                            prompt: turnRow.modelData.question
                        }
                        CoachMessage {
                            width: parent.width
                            turn: turnRow.modelData
                        }
                    }
                }
                Item {
                    objectName: "end"
                    width: 1
                    height: 1
                }
            }
        }
    }

    // The composer strip: the thread fades out behind it.
    Item {
        id: strip
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: composer.height + 26

        Rectangle {
            anchors.fill: parent
            gradient: Gradient {
                GradientStop { position: 0; color: Qt.rgba(Colors.canvas.r, Colors.canvas.g, Colors.canvas.b, 0) }
                GradientStop { position: 0.5; color: Colors.canvas }
                GradientStop { position: 1; color: Colors.canvas }
            }
        }
        ContentColumn {
            width: parent.width - 64
            x: 32
            y: 8
            maximumWidth: 980 - 64
            Composer {
                id: composer
                objectName: "composer"
                shell: thread.shell
                autofocus: false
                hero: false
                followUp: threadModel.followUpMode
            }
        }
    }
}
