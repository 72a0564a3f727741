import QtQuick
import QtQuick.Layouts
import Ondrika.Design
import Ondrika.Pieces
import Ondrika.State

// Where the built-in AI stands, with the one action that moves it on: download, pause (only when
// `detailed`) or resume. Everything it shows comes from its presenter over the state. The pieces
// of one status (the dots and the shimmer while checking, the meter while downloading, the action's
// button) are built only while they show, so a row pays for the status it shows alone.
ColumnLayout {
    id: row

    property var appState
    property bool detailed: true

    Layout.fillWidth: true
    spacing: 8

    // Named `form`, not `status`: inside the loaders below, a Loader's own `status` would hide it.
    AIStatusRowPresenter {
        id: form
        state: row.appState
        detailed: row.detailed
    }

    RowLayout {
        objectName: "aiStatusLine"
        Layout.fillWidth: true
        visible: form.kind !== "downloading"
        spacing: 10

        Loader {
            active: form.kind === "checking"
            visible: active
            sourceComponent: ThinkingDots {
                color: Colors.accent
            }
        }
        Icon {
            Layout.alignment: Qt.AlignTop
            visible: name !== ""
            name: form.kind === "paused" ? "pause.circle" : form.kind === "ready" ? "checkmark.seal.fill" : ""
            size: 13
            color: form.kind === "ready" ? Colors.positive : Colors.muted
        }
        Loader {
            Layout.fillWidth: true
            active: form.kind === "checking"
            visible: active
            sourceComponent: TextShimmer {
                text: form.text
                base: Colors.muted
                highlight: Colors.text
            }
        }
        Item {
            Layout.fillWidth: true
            implicitHeight: statusText.implicitHeight
            visible: form.kind !== "checking"
            ReadText {
                id: statusText
                objectName: "aiStatusText"
                width: parent.width
                text: form.text
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Typo.body
                color: form.tint === "positive" ? Colors.positive
                     : form.tint === "caution" ? Colors.caution
                     : form.tint === "muted" ? Colors.muted : Colors.text
            }
        }
    }
    Loader {
        Layout.fillWidth: true
        active: form.kind === "downloading"
        visible: active
        sourceComponent: DownloadMeter {
            objectName: "aiStatusMeter"
            title: form.text
            received: form.received
            total: form.total
        }
    }
    Loader {
        active: form.action !== ""
        visible: active
        sourceComponent: PillButton {
            objectName: "aiStatusAction"
            title: form.action
            onClicked: form.act()
        }
    }
}
