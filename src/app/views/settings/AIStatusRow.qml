import QtQuick
import QtQuick.Layouts
import Ondrika.Design
import Ondrika.Pieces
import Ondrika.State

// Where the built-in AI stands, with the one action that moves it on: download, pause (only when
// `detailed`) or resume. Everything it shows comes from its presenter over the state.
ColumnLayout {
    id: row

    property var appState
    property bool detailed: true

    Layout.fillWidth: true
    spacing: 8

    AIStatusRowPresenter {
        id: status
        state: row.appState
        detailed: row.detailed
    }

    RowLayout {
        objectName: "aiStatusLine"
        Layout.fillWidth: true
        visible: status.kind !== "downloading"
        spacing: 10

        ThinkingDots {
            visible: status.kind === "checking"
            color: Colors.accent
        }
        Icon {
            Layout.alignment: Qt.AlignTop
            visible: name !== ""
            name: status.kind === "paused" ? "pause.circle" : status.kind === "ready" ? "checkmark.seal.fill" : ""
            size: 13
            color: status.kind === "ready" ? Colors.positive : Colors.muted
        }
        TextShimmer {
            Layout.fillWidth: true
            visible: status.kind === "checking"
            text: status.text
            base: Colors.muted
            highlight: Colors.text
        }
        Item {
            Layout.fillWidth: true
            implicitHeight: statusText.implicitHeight
            visible: status.kind !== "checking"
            Text {
                id: statusText
                objectName: "aiStatusText"
                width: parent.width
                text: status.text
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Typo.body
                color: status.tint === "positive" ? Colors.positive
                     : status.tint === "caution" ? Colors.caution
                     : status.tint === "muted" ? Colors.muted : Colors.text
            }
        }
    }
    DownloadMeter {
        objectName: "aiStatusMeter"
        Layout.fillWidth: true
        visible: status.kind === "downloading"
        title: status.text
        received: status.received
        total: status.total
    }
    PillButton {
        objectName: "aiStatusAction"
        visible: status.action !== ""
        title: status.action
        onClicked: status.act()
    }
}
