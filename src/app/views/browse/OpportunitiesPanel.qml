pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Ondrika.Design
import Ondrika.Pieces
import Ondrika.State

// The price mistakes of the last scan: a rescan when the panel comes on screen and the last scan
// is old, "Check again" (a pulsing dot while a scan runs), and the rows, the loading line, the
// explanation or the after-scan sentence.
InfoPanel {
    id: panel

    required property var shell

    title: "Price mistakes"
    count: mistakes.count
    trailing: Item {
        implicitWidth: mistakes.scanning ? dot.width : check.implicitWidth
        implicitHeight: check.implicitHeight
        PulseDot {
            id: dot
            anchors.verticalCenter: parent.verticalCenter
            visible: mistakes.scanning
            color: Colors.accent
            size: 8
        }
        PillButton {
            id: check
            objectName: "checkAgain"
            visible: !mistakes.scanning
            title: "Check again"
            icon.name: "arrow.clockwise"
            onClicked: mistakes.checkAgain()
        }
    }

    MistakesPresenter {
        id: mistakes
        objectName: "mistakesPresenter"
        state: panel.shell ? panel.shell.state : null
    }
    Component.onCompleted: mistakes.appeared()

    ColumnLayout {
        width: parent.width
        spacing: 10

        LimeBar {
            Layout.fillWidth: true
            visible: mistakes.mode === "loading"
            p: 0.5
            active: true
        }
        TextShimmer {
            Layout.fillWidth: true
            visible: mistakes.mode === "loading"
            text: mistakes.text
            wrap: true
            font: Typo.small
            base: Colors.muted
            highlight: Colors.text
        }
        ReadText {
            objectName: "mistakesText"
            Layout.fillWidth: true
            visible: mistakes.mode === "intro" || mistakes.mode === "after"
            text: mistakes.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Typo.small
            color: Colors.muted
        }
        Repeater {
            model: mistakes.rows

            OpportunityRow {
                required property var modelData
                Layout.fillWidth: true
                row: modelData
                onAnalyse: market => mistakes.analyse(market)
            }
        }
    }
}
