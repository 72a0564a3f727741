import QtQuick
import QtQuick.Dialogs
import QtQuick.Templates as T
import Ondrika.Design
import Ondrika.State

// The one question field: a market link, a free question or a screenshot. In its hero form (the
// home page) it is large, with the Screenshot button, the venues and the Return hint; compact (the
// thread) it starts one line high with an attach button. While it has the focus, outside
// follow-up mode, the loaded markets matching its text (from the third character) show above it;
// a click on one analyses that market. Return sends (Shift+Return starts a new line); the hero form
// also sends with Ctrl+Return. Pasting a copied image file or a picture asks about the screenshot.
Rectangle {
    id: composer

    // The main window's shell; its `state` does the work and its focusComposer signal is New
    // analysis asking for the field.
    property var shell: null
    property bool autofocus: false
    property bool followUp: false
    property bool hero: false
    readonly property bool focused: field.activeFocus
    readonly property alias presenter: composerModel
    readonly property bool listShown: focused && composerModel.matches.length > 0

    function send() { composerModel.send() }
    function pickImage() { picker.active = true; picker.item.open() }

    implicitHeight: column.implicitHeight
    radius: hero ? 22 : 26
    color: Colors.raised
    border.width: hero && focused ? 1.5 : 1
    border.color: hero && focused ? Qt.rgba(Colors.accent.r, Colors.accent.g, Colors.accent.b, 0.55)
                                  : Qt.rgba(Colors.stroke.r, Colors.stroke.g, Colors.stroke.b, 0.6)

    ComposerPresenter {
        id: composerModel
        state: composer.shell ? composer.shell.state : null
        followUp: composer.followUp
        hero: composer.hero
        onTextChanged: if (field.text !== text) field.text = text
    }

    Connections {
        target: composer.shell
        ignoreUnknownSignals: true
        function onFocusComposer() {
            if (!composer.followUp)
                field.forceActiveFocus()
        }
    }
    Component.onCompleted: if (autofocus) field.forceActiveFocus()

    Loader {
        id: picker
        active: false
        sourceComponent: FileDialog {
            title: "Choose a market screenshot"
            nameFilters: ["Images (*.png *.jpg *.jpeg *.gif *.bmp *.tif *.tiff *.webp *.heic)"]
            onAccepted: composerModel.askImage(selectedFile)
        }
    }

    Column {
        id: column
        width: composer.width

        Column {
            id: matchList
            objectName: "matchList"
            width: parent.width
            visible: composer.listShown
            topPadding: 6
            bottomPadding: 6

            Repeater {
                model: composer.listShown ? composerModel.matches : []
                delegate: MarketRowButton {
                    required property var modelData
                    objectName: "matchRow"
                    width: matchList.width
                    market: modelData
                    inset: 18
                    // Inside the field's rounded corners, 6 in from its edge.
                    fillInset: matchList.topPadding
                    fillRadius: composer.radius - matchList.topPadding
                    onClicked: composerModel.choose(modelData)
                }
            }
        }
        Item {
            width: parent.width
            height: composer.listShown ? 1 : 0
            Rectangle {
                x: 14
                width: parent.width - 28
                height: 1
                color: Colors.stroke
                opacity: composer.listShown ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: 180; easing.type: Easing.OutCubic } }
            }
        }

        // The field area: the field and its buttons, in the hero or the compact arrangement.
        Item {
            id: area
            width: parent.width
            implicitHeight: composer.hero ? heroArea.implicitHeight : compactArea.implicitHeight + 16
            height: implicitHeight

            T.TextArea {
                id: field
                objectName: "questionField"
                readonly property real lineHeight: fontMetrics.lineSpacing
                readonly property int minLines: composer.hero ? 2 : 1
                parent: composer.hero ? heroField : compactField
                anchors.fill: parent
                font.family: Typo.family
                font.pixelSize: composer.hero ? 18 : 16
                color: Colors.text
                placeholderText: composerModel.placeholder
                wrapMode: TextEdit.Wrap
                selectByMouse: true
                textFormat: TextEdit.PlainText
                topPadding: 0
                bottomPadding: 0
                leftPadding: 0
                rightPadding: 0
                Accessible.name: placeholderText
                onTextChanged: if (composerModel.text !== text) composerModel.text = text

                FontMetrics {
                    id: fontMetrics
                    font: field.font
                }
                Text {
                    objectName: "placeholder"
                    width: parent.width
                    visible: field.text === ""
                    text: field.placeholderText
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font: field.font
                    color: Colors.faint
                }

                Keys.onPressed: event => {
                    if (event.matches(StandardKey.Paste) && ComposerClipboard.pasteImage(composerModel))
                        event.accepted = true
                }
                Keys.onReturnPressed: event => composer.returnPressed(event)
                Keys.onEnterPressed: event => composer.returnPressed(event)
                // Tab and Shift+Tab move to the next and previous control; the field takes no tabs.
                activeFocusOnTab: true
                Keys.onTabPressed: nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
                Keys.onBacktabPressed: nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)
            }

            Column {
                id: heroArea
                visible: composer.hero
                width: parent.width

                Item {
                    id: heroField
                    x: 20
                    width: parent.width - 40
                    height: Math.max(84 - 28, Math.min(Math.max(field.contentHeight, 2 * field.lineHeight), 6 * field.lineHeight))
                    y: 18
                }
                Item { width: 1; height: 28 }
                Row {
                    id: heroBar
                    x: 14
                    width: parent.width - 28
                    height: 36
                    spacing: 10

                    Pressable {
                        id: screenshot
                        objectName: "screenshotButton"
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Screenshot"
                        help: "Attach a market screenshot (or paste one with Ctrl+V)"
                        pressScale: 0.96
                        implicitWidth: shotRow.implicitWidth + 24
                        implicitHeight: 30
                        background: Rectangle {
                            radius: height / 2
                            color: Colors.surface
                            border.width: 1
                            border.color: Colors.stroke
                        }
                        contentItem: Item {
                            Row {
                                id: shotRow
                                anchors.centerIn: parent
                                spacing: 6
                                Icon {
                                    anchors.verticalCenter: parent.verticalCenter
                                    name: "photo.on.rectangle"
                                    size: 12.5
                                    color: Colors.text
                                }
                                Text {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: "Screenshot"
                                    font.family: Typo.family
                                    font.pixelSize: 13
                                    font.weight: Font.Medium
                                    color: Colors.text
                                }
                            }
                        }
                        onClicked: composer.pickImage()
                    }
                    ReadText {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Polymarket · Kalshi · Polymarket US"
                        font.family: Typo.family
                        font.pixelSize: 12
                        color: Colors.faint
                    }
                    Item {
                        width: heroBar.width - screenshot.width - venuesWidth.width - hint.width - heroSend.width - 4 * heroBar.spacing
                        height: 1
                        TextMetrics {
                            id: venuesWidth
                            font.family: Typo.family
                            font.pixelSize: 12
                            text: "Polymarket · Kalshi · Polymarket US"
                        }
                    }
                    Text {
                        id: hint
                        objectName: "returnHint"
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Return to analyse"
                        font.family: Typo.family
                        font.pixelSize: 12
                        color: Colors.faint
                        opacity: composerModel.empty ? 0 : 1
                    }
                    SendButton {
                        id: heroSend
                        objectName: "sendButton"
                        anchors.verticalCenter: parent.verticalCenter
                        diameter: 36
                        empty: composerModel.empty
                        onClicked: composer.send()
                    }
                }
                Item { width: 1; height: 12 }
            }

            Item {
                id: compactArea
                visible: !composer.hero
                x: 10
                y: 8
                width: parent.width - 20
                implicitHeight: Math.max(34, compactField.height + 16)
                height: implicitHeight

                Pressable {
                    id: attach
                    objectName: "attachButton"
                    anchors.left: parent.left
                    anchors.bottom: parent.bottom
                    text: "Attach a market screenshot"
                    help: "Attach a market screenshot"
                    implicitWidth: 34
                    implicitHeight: 34
                    contentItem: Icon {
                        name: "plus"
                        size: 15 / 1.2
                        color: Colors.muted
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    onClicked: composer.pickImage()
                }
                Item {
                    id: compactField
                    anchors.left: attach.right
                    anchors.leftMargin: 8
                    anchors.right: compactSend.left
                    anchors.rightMargin: 8
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 8
                    height: Math.min(Math.max(field.contentHeight, field.lineHeight), 6 * field.lineHeight)
                }
                SendButton {
                    id: compactSend
                    objectName: "sendButton"
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    diameter: 34
                    empty: composerModel.empty
                    onClicked: composer.send()
                }
            }
        }
    }

    // Return sends; Shift+Return is a new line; Ctrl+Return sends only in the hero form.
    function returnPressed(event) {
        if (event.modifiers & Qt.ShiftModifier) {
            event.accepted = false
            return
        }
        event.accepted = true
        if ((event.modifiers & Qt.ControlModifier) && !hero)
            return
        send()
    }

    Shortcut {
        sequences: ["Ctrl+Return", "Ctrl+Enter"]
        enabled: composer.hero && composer.visible && !composerModel.empty
        onActivated: composer.send()
    }
}
