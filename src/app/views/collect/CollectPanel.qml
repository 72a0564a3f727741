pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import QtQuick.Layouts
import Ondrika.Design
import Ondrika.State

// The side panel that collects resolved winnings into the Polymarket balance: the plan, its
// sending in four steps and the outcome. Everything it shows and does is the controller's.
Rectangle {
    id: panel
    objectName: "collectPanel"

    // The frame's shell: the panel's controller works on its state.
    required property var shell
    readonly property CollectPanelController controller: controller

    color: Colors.surface
    focus: true

    CollectPanelController {
        id: controller
        state: panel.shell.state
    }
    Component.onCompleted: {
        controller.start()
        forceActiveFocus()
    }

    // Escape closes, but never while sending (the controller refuses then).
    Keys.onEscapePressed: controller.close()

    // Clicks on the panel stay on it; the dim behind closes panels.
    MouseArea {
        anchors.fill: parent
    }

    Rectangle {
        width: 1
        height: parent.height
        color: Colors.stroke
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 1
        spacing: 0

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: header.implicitHeight + 40
            color: Qt.rgba(Colors.raised.r, Colors.raised.g, Colors.raised.b, 0.5)

            RowLayout {
                id: header
                x: 20
                y: 20
                width: parent.width - 40

                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignTop
                    spacing: 4
                    ReadText {
                        text: "Collect winnings"
                        textFormat: Text.PlainText
                        font.family: Typo.family
                        font.pixelSize: 22
                        font.weight: Font.DemiBold
                        color: Colors.text
                    }
                    ReadText {
                        Layout.fillWidth: true
                        text: "From your Polymarket account into your Polymarket balance"
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font: Typo.small
                        color: Colors.muted
                    }
                }
                Pressable {
                    objectName: "collectClose"
                    Layout.alignment: Qt.AlignTop
                    implicitWidth: 28
                    implicitHeight: 28
                    text: "Close"
                    help: "Close (Esc)"
                    enabled: controller.canClose
                    onClicked: controller.close()
                    contentItem: Icon {
                        name: "xmark"
                        size: 10
                        color: Colors.muted
                    }
                    background: Rectangle {
                        radius: 14
                        color: Colors.raised
                    }
                }
            }
        }

        Flickable {
            id: scroller
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: width
            contentHeight: content.implicitHeight
            flickableDirection: Flickable.VerticalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            FocusInView {
                flickable: scroller
            }

            T.ScrollBar.vertical: T.ScrollBar {
                id: scrollBar
                policy: T.ScrollBar.AsNeeded
                padding: 2
                contentItem: Rectangle {
                    implicitWidth: 6
                    radius: 3
                    color: Colors.stroke
                    opacity: scrollBar.size < 1 ? 1 : 0
                }
            }

            Column {
                id: content
                x: 20
                width: scroller.width - 40
                topPadding: 20
                bottomPadding: 20
                spacing: 16

                // Loading
                RowLayout {
                    width: parent.width
                    visible: controller.phase === "loading"
                    spacing: 10
                    CollectSpinner {}
                    ReadText {
                        text: "Checking the amounts on Polygon…"
                        textFormat: Text.PlainText
                        font: Typo.small
                        color: Colors.muted
                    }
                }

                // The plan
                ColumnLayout {
                    width: parent.width
                    objectName: "collectPlan"
                    visible: controller.hasPlan && controller.phase !== "done"
                    Layout.fillWidth: true
                    spacing: 14

                    ReadText {
                        visible: controller.planEmpty
                        text: "Nothing to collect right now."
                        textFormat: Text.PlainText
                        font: Typo.small
                        color: Colors.text
                    }
                    Repeater {
                        model: controller.items
                        delegate: RowLayout {
                            required property var modelData
                            Layout.fillWidth: true
                            spacing: 10
                            Icon {
                                Layout.alignment: Qt.AlignTop
                                Layout.topMargin: 1
                                name: "arrow.down.circle.fill"
                                color: Colors.accent
                            }
                            ReadText {
                                objectName: "collectItem"
                                Layout.fillWidth: true
                                text: modelData.text
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                font: Typo.small
                                color: Colors.text
                            }
                        }
                    }
                    RowLayout {
                        objectName: "collectTotal"
                        visible: controller.showTotal
                        Layout.fillWidth: true
                        ReadText {
                            text: "Total"
                            textFormat: Text.PlainText
                            font: Typo.small
                            color: Colors.muted
                        }
                        Item { Layout.fillWidth: true }
                        ReadText {
                            text: controller.totalText
                            textFormat: Text.PlainText
                            font: Typo.number
                            color: Colors.text
                        }
                    }
                    Rectangle {
                        objectName: "collectRoute"
                        Layout.fillWidth: true
                        implicitHeight: route.implicitHeight + 28
                        radius: 12
                        color: Colors.raised

                        ColumnLayout {
                            id: route
                            x: 14
                            y: 14
                            width: parent.width - 28
                            spacing: 6
                            RowLayout {
                                spacing: 6
                                Icon {
                                    name: controller.gasless ? "bolt.circle" : "fuelpump"
                                    size: 13
                                    color: Colors.text
                                }
                                ReadText {
                                    text: controller.routeLabel
                                    textFormat: Text.PlainText
                                    font.family: Typo.family
                                    font.pixelSize: 13
                                    font.weight: Font.DemiBold
                                    color: Colors.text
                                }
                            }
                            ReadText {
                                objectName: "collectRouteText"
                                Layout.fillWidth: true
                                text: controller.routeText
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                font: Typo.caption
                                color: controller.routeCovered ? Colors.muted : Colors.negative
                            }
                            Repeater {
                                model: controller.notes
                                delegate: ReadText {
                                    required property string modelData
                                    Layout.fillWidth: true
                                    text: modelData
                                    textFormat: Text.PlainText
                                    wrapMode: Text.Wrap
                                    font: Typo.caption
                                    color: Colors.muted
                                }
                            }
                        }
                    }
                    // Details
                    Pressable {
                        id: details
                        objectName: "collectDetails"
                        property bool open: false
                        readonly property bool expanded: open   // read by screen readers
                        text: "Details"
                        ringRadius: 6
                        implicitWidth: implicitContentWidth + leftPadding + rightPadding
                        implicitHeight: implicitContentHeight + topPadding + bottomPadding
                        onClicked: open = !open
                        accessibleRole: Accessible.ButtonDropDown
                        contentItem: Row {
                            spacing: 6
                            Icon {
                                anchors.verticalCenter: parent.verticalCenter
                                name: details.open ? "chevron.right" : "chevron.right"
                                rotation: details.open ? 90 : 0
                                size: 10
                                color: Colors.muted
                            }
                            ReadText {
                                text: "Details"
                                textFormat: Text.PlainText
                                font: Typo.small
                                color: Colors.text
                            }
                        }
                    }
                    ColumnLayout {
                        objectName: "collectCalls"
                        visible: details.open
                        Layout.fillWidth: true
                        Layout.topMargin: -8
                        spacing: 8
                        Repeater {
                            model: controller.calls
                            delegate: ColumnLayout {
                                required property var modelData
                                Layout.fillWidth: true
                                spacing: 2
                                ReadText {
                                    Layout.fillWidth: true
                                    text: modelData.summary
                                    textFormat: Text.PlainText
                                    wrapMode: Text.Wrap
                                    font.family: "monospace"
                                    font.pixelSize: 11
                                    color: Colors.text
                                }
                                TextEdit {
                                    Layout.fillWidth: true
                                    text: modelData.to
                                    textFormat: TextEdit.PlainText
                                    readOnly: true
                                    selectByMouse: true
                                    wrapMode: TextEdit.WrapAnywhere
                                    font.family: "monospace"
                                    font.pixelSize: 10
                                    color: Colors.faint
                                }
                            }
                        }
                        ReadText {
                            Layout.fillWidth: true
                            text: "Every call is checked against Ondrika's list of allowed contracts and functions and dry-run on Polygon before it's sent. Signed on this computer; the key never leaves it."
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font: Typo.caption
                            color: Colors.muted
                        }
                        ReadText {
                            Layout.fillWidth: true
                            text: controller.endpointLine
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font: Typo.caption
                            color: Colors.faint
                        }
                    }
                }

                // The failure and the gate
                Repeater {
                    model: controller.phase === "done" ? [] : controller.messages
                    delegate: RowLayout {
                        width: content.width
                        required property string modelData
                        Layout.fillWidth: true
                        spacing: 8
                        Icon {
                            Layout.alignment: Qt.AlignTop
                            Layout.topMargin: 2
                            name: "exclamationmark.triangle.fill"
                            size: 11
                            color: Colors.negative
                        }
                        ReadText {
                            objectName: "collectMessage"
                            Layout.fillWidth: true
                            text: modelData
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font: Typo.small
                            color: Colors.text
                        }
                    }
                }

                // The four steps while sending
                Rectangle {
                    width: parent.width
                    objectName: "collectProgress"
                    visible: controller.phase === "sending"
                    Layout.fillWidth: true
                    implicitHeight: stepsColumn.implicitHeight + 28
                    radius: 12
                    color: Colors.raised

                    ColumnLayout {
                        id: stepsColumn
                        x: 14
                        y: 14
                        width: parent.width - 28
                        spacing: 8
                        Repeater {
                            model: controller.steps
                            delegate: RowLayout {
                                required property var modelData
                                spacing: 8
                                Item {
                                    implicitWidth: 16
                                    implicitHeight: 16
                                    Icon {
                                        anchors.centerIn: parent
                                        visible: modelData.state !== "active"
                                        name: modelData.state === "done" ? "checkmark.circle.fill" : "circle"
                                        color: modelData.state === "done" ? Colors.accent : Colors.faint
                                    }
                                    CollectSpinner {
                                        anchors.centerIn: parent
                                        visible: modelData.state === "active"
                                    }
                                }
                                ReadText {
                                    objectName: "collectStep"
                                    text: modelData.text
                                    textFormat: Text.PlainText
                                    font: Typo.small
                                    color: modelData.state === "todo" ? Colors.faint : Colors.text
                                }
                                ReadText {
                                    visible: modelData.hash !== ""
                                    text: modelData.hash
                                    textFormat: Text.PlainText
                                    font.family: "monospace"
                                    font.pixelSize: 11
                                    color: Colors.faint
                                }
                            }
                        }
                    }
                }

                // The collect button
                Pressable {
                    width: parent.width
                    id: collectButton
                    objectName: "collectButton"
                    visible: controller.phase !== "done" && controller.phase !== "loading"
                    Layout.fillWidth: true
                    text: controller.buttonTitle
                    pressScale: 0.98
                    isDefault: true
                    enabled: controller.canCollect
                    topPadding: 13
                    bottomPadding: 13
                    implicitHeight: implicitContentHeight + topPadding + bottomPadding
                    onClicked: controller.collect()
                    contentItem: Item {
                        implicitWidth: buttonLabel.implicitWidth
                        implicitHeight: buttonLabel.implicitHeight
                        Row {
                            id: buttonLabel
                            anchors.centerIn: parent
                            spacing: 8
                            CollectSpinner {
                                anchors.verticalCenter: parent.verticalCenter
                                visible: controller.phase === "sending"
                                tint: Colors.onAccent
                            }
                            ReadText {
                                text: controller.buttonTitle
                                textFormat: Text.PlainText
                                font.family: Typo.family
                                font.pixelSize: 15
                                font.weight: Font.DemiBold
                                color: Colors.onAccent
                            }
                        }
                    }
                    background: Rectangle {
                        radius: height / 2
                        color: Colors.accent
                        opacity: controller.buttonLit ? 1 : 0.4
                    }
                }

                // Done
                ColumnLayout {
                    width: parent.width
                    objectName: "collectDone"
                    visible: controller.phase === "done"
                    Layout.fillWidth: true
                    spacing: 14
                    Icon {
                        name: "checkmark.circle.fill"
                        size: 34
                        color: Colors.accent
                    }
                    ReadText {
                        objectName: "collectedText"
                        text: controller.collectedText
                        textFormat: Text.PlainText
                        font.family: Typo.family
                        font.pixelSize: 22
                        font.weight: Font.DemiBold
                        color: Colors.text
                    }
                    ReadText {
                        objectName: "collectBalance"
                        Layout.fillWidth: true
                        text: controller.balanceText
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font: Typo.small
                        color: Colors.muted
                    }
                    RowLayout {
                        visible: controller.hashText !== ""
                        spacing: 8
                        ReadText {
                            objectName: "collectHash"
                            text: controller.hashText
                            textFormat: Text.PlainText
                            font.family: "monospace"
                            font.pixelSize: 11
                            color: Colors.faint
                        }
                        Pressable {
                            objectName: "collectExplorer"
                            visible: controller.explorerLink !== ""
                            text: "See it on Polygonscan ↗"
                            implicitWidth: implicitContentWidth
                            implicitHeight: implicitContentHeight
                            onClicked: controller.openExplorer()
                            contentItem: Text {
                                text: "See it on Polygonscan ↗"
                                textFormat: Text.PlainText
                                font: Typo.small
                                color: Colors.accent
                            }
                        }
                    }
                    PillButton {
                        objectName: "collectDoneButton"
                        title: "Done"
                        prominent: true
                        isDefault: controller.phase === "done"
                        onClicked: controller.close()
                    }
                }
            }
        }
    }
}
