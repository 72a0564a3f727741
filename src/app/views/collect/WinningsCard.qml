import QtQuick
import QtQuick.Layouts
import Ondrika.Design
import Ondrika.State

// "Winnings to collect" on the portfolio: each resolved winning market with its own Collect, and
// Collect all from two markets. Absent (not an empty card) unless there is something to collect.
PaperPanel {
    id: card

    // The frame's shell: the card works on its state.
    required property var shell

    title: "Winnings to collect"
    count: presenter.count
    visible: presenter.shown
    trailing: presenter.showCollectAll ? collectAll : null

    WinningsCardPresenter {
        id: presenter
        state: card.shell.state
    }

    PillButton {
        id: collectAll
        objectName: "collectAll"
        visible: presenter.showCollectAll
        title: presenter.collectAllTitle
        icon.name: "arrow.down.circle"
        prominent: true
        onClicked: presenter.collectAll()
    }

    Repeater {
        model: presenter.rows
        delegate: PaperRow {
            required property var modelData
            objectName: "winningsRow"
            title: modelData.title
            subtitle: modelData.subtitle
            value: modelData.value
            buttonTitle: modelData.buttonTitle
            buttonAction: function() { presenter.collect(modelData.conditionID) }
            leading: Component {
                Rectangle {
                    implicitWidth: 34
                    implicitHeight: 34
                    radius: 17
                    color: Colors.ink
                    Icon {
                        anchors.centerIn: parent
                        name: "trophy"
                        size: 12
                        color: Colors.paper
                    }
                }
            }
        }
    }
    ReadText {
        objectName: "winningsNote"
        Layout.fillWidth: true
        Layout.leftMargin: 10
        Layout.rightMargin: 10
        Layout.topMargin: 6
        text: "These markets have resolved in your favour. Collecting moves the money into your Polymarket balance."
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Typo.caption
        color: Colors.inkMuted
    }
}
