import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Ondrika.Design
import Ondrika.State
import Ondrika.Views

// The research sheet of one market: the web pane on the left (toolbar, quick links, the page) and
// the saved pages with the analyse button and the new report on the right. The web pane is loaded
// from its own file, so only a sheet that is shown starts the browser engine; `webPane: false`
// leaves it out (its place stays empty). Everything the sheet decides is its controller's.
Item {
    id: view

    required property var market
    // The main window's shell (its `state` is the AppState).
    required property var shell
    property bool webPane: true
    readonly property ResearchSheet controller: sheet
    // The web pane once it is loaded (ResearchWebPane), else null.
    readonly property var web: pane.item
    readonly property bool loading: web ? web.loading : false

    signal done()

    implicitWidth: 1100
    implicitHeight: 720

    function load(address) {
        if (view.web)
            view.web.load(address)
    }

    ResearchSheet {
        id: sheet
        state: view.shell ? view.shell.state : null
        market: view.market
    }

    Rectangle {
        anchors.fill: parent
        color: Colors.canvas
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        // ---- The web pane
        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumWidth: 620
            spacing: 0

            RowLayout {
                objectName: "researchToolbar"
                Layout.fillWidth: true
                Layout.margins: 8
                spacing: 8

                ResearchIconButton {
                    objectName: "researchBack"
                    icon.name: "chevron.left"
                    text: "Back"
                    enabled: view.web ? view.web.canGoBack : false
                    onClicked: view.web.goBack()
                }
                ResearchIconButton {
                    objectName: "researchForward"
                    icon.name: "chevron.right"
                    text: "Forward"
                    enabled: view.web ? view.web.canGoForward : false
                    onClicked: view.web.goForward()
                }
                ResearchIconButton {
                    objectName: "researchReload"
                    icon.name: "arrow.clockwise"
                    text: "Reload"
                    enabled: view.web !== null
                    onClicked: view.web.reload()
                }
                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: 30
                    radius: 8
                    color: Colors.surface
                    border.width: 1
                    border.color: address.activeFocus ? Colors.accent : Colors.stroke

                    T.TextField {
                        id: address
                        objectName: "researchAddress"
                        anchors.fill: parent
                        leftPadding: 10
                        rightPadding: 10
                        verticalAlignment: TextInput.AlignVCenter
                        font: Typo.small
                        color: Colors.text
                        placeholderText: "Search or enter a website"
                        placeholderTextColor: Colors.faint
                        selectByMouse: true
                        Accessible.name: "Search or enter a website"
                        onAccepted: view.load(sheet.urlFor(text))

                        // The bare field draws no placeholder of its own.
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            x: address.leftPadding
                            visible: address.text === ""
                            text: address.placeholderText
                            textFormat: Text.PlainText
                            font: Typo.small
                            color: Colors.faint
                        }
                    }
                }
                PillButton {
                    objectName: "researchAdd"
                    title: "Add this page"
                    icon.name: "plus.circle.fill"
                    prominent: true
                    enabled: view.web !== null && !view.loading && !sheet.saving
                    onClicked: if (sheet.beginSave()) view.web.readPage()
                }
            }

            RowLayout {
                objectName: "researchQuickLinks"
                Layout.fillWidth: true
                Layout.leftMargin: 10
                Layout.rightMargin: 10
                Layout.bottomMargin: 6
                spacing: 12

                Repeater {
                    model: sheet.quickLinks

                    Pressable {
                        id: link
                        required property var modelData
                        objectName: "quickLink:" + modelData.title
                        text: modelData.title
                        ringRadius: 4
                        implicitWidth: implicitContentWidth + leftPadding + rightPadding
                        implicitHeight: implicitContentHeight + topPadding + bottomPadding
                        contentItem: Text {
                            text: link.modelData.title
                            textFormat: Text.PlainText
                            font: Typo.caption
                            color: Colors.accent
                            opacity: link.highlighted ? 0.8 : 1
                        }
                        onClicked: view.load(modelData.url)
                    }
                }
                Item {
                    Layout.fillWidth: true
                }
                ThinkingDots {
                    objectName: "researchLoading"
                    visible: view.loading
                }
            }

            Loader {
                id: pane
                objectName: "researchWebPane"
                Layout.fillWidth: true
                Layout.fillHeight: true
                active: view.webPane
                source: Qt.resolvedUrl("ResearchWebPane.qml")
                onLoaded: {
                    item.controller = sheet
                    item.load(sheet.firstAddress)
                }
            }
        }

        Rectangle {
            Layout.fillHeight: true
            implicitWidth: 1
            color: Colors.stroke
        }

        // ---- The side pane
        Flickable {
            id: side
            objectName: "researchSide"
            Layout.fillHeight: true
            Layout.preferredWidth: 420
            Layout.minimumWidth: 360
            clip: true
            contentWidth: width
            contentHeight: sideColumn.implicitHeight + 32
            boundsBehavior: Flickable.StopAtBounds

            FocusInView {
                flickable: side
            }

            ColumnLayout {
                id: sideColumn
                x: 16
                y: 16
                width: side.width - 32
                spacing: 12

                Text {
                    Layout.fillWidth: true
                    text: "Research"
                    textFormat: Text.PlainText
                    font.family: Typo.family
                    font.pixelSize: 22
                    font.weight: Font.Bold
                    color: Colors.text
                    Accessible.role: Accessible.Heading
                }
                ReadText {
                    objectName: "researchQuestion"
                    Layout.fillWidth: true
                    text: sheet.question
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Typo.body
                    color: Colors.muted
                }
                Text {
                    Layout.fillWidth: true
                    text: "Pages you add here are read in the next analysis. Any quote the AI takes from them is checked against the saved text."
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Typo.caption
                    color: Colors.muted
                }
                ReadText {
                    objectName: "researchNothingSaved"
                    Layout.fillWidth: true
                    visible: sheet.saved.length === 0
                    text: "No pages added yet. The rules source and a news search are one click away on the left."
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Typo.small
                    color: Colors.muted
                }
                Repeater {
                    model: sheet.saved

                    Rectangle {
                        id: row
                        required property var modelData
                        required property int index
                        objectName: "savedRow"
                        Layout.fillWidth: true
                        implicitHeight: rowContent.implicitHeight + 16
                        radius: 8
                        color: Colors.surface

                        RowLayout {
                            id: rowContent
                            x: 8
                            y: 8
                            width: row.width - 16
                            spacing: 8

                            ColumnLayout {
                                Layout.fillWidth: true
                                Layout.alignment: Qt.AlignTop
                                spacing: 2

                                Text {
                                    Layout.fillWidth: true
                                    text: row.modelData.title
                                    textFormat: Text.PlainText
                                    wrapMode: Text.Wrap
                                    maximumLineCount: 2
                                    elide: Text.ElideRight
                                    font: Typo.bodyMedium
                                    color: Colors.text
                                }
                                Text {
                                    Layout.fillWidth: true
                                    text: row.modelData.line
                                    textFormat: Text.PlainText
                                    font: Typo.label
                                    color: Colors.muted
                                }
                            }
                            ResearchIconButton {
                                objectName: "savedRemove"
                                Layout.alignment: Qt.AlignTop
                                icon.name: "xmark.circle"
                                text: "Remove " + row.modelData.title
                                onClicked: sheet.remove(row.index)
                            }
                        }
                    }
                }
                ReadText {
                    objectName: "researchMessage"
                    Layout.fillWidth: true
                    visible: sheet.message !== ""
                    text: sheet.message
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Typo.caption
                    color: Colors.muted
                }
                PillButton {
                    objectName: "researchAnalyse"
                    title: sheet.analyseTitle
                    prominent: true
                    enabled: !sheet.busy
                    onClicked: sheet.analyse()
                }
                ReadText {
                    objectName: "researchError"
                    Layout.fillWidth: true
                    visible: sheet.error !== ""
                    text: sheet.error
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Typo.caption
                    color: Colors.caution
                }
                ReadText {
                    objectName: "researchResultNote"
                    Layout.fillWidth: true
                    visible: sheet.resultNote !== ""
                    text: sheet.resultNote
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Typo.caption
                    color: Colors.faint
                }
                Loader {
                    objectName: "researchResult"
                    Layout.fillWidth: true
                    active: sheet.result !== null && sheet.result !== undefined
                    sourceComponent: ReportView {
                        width: sideColumn.width
                        report: sheet.result
                        shell: view.shell
                        opensResearch: false
                    }
                }
                PillButton {
                    objectName: "researchDone"
                    Layout.alignment: Qt.AlignRight
                    title: "Done"
                    onClicked: view.done()
                }
            }
        }
    }
}
