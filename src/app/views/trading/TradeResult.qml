import QtQuick
import Ondrika.Design

// What became of a buy or a sale: the icon, the title and the detail, then the buttons. Return
// chooses "Done" after a success and "Back" otherwise.
Column {
    id: result

    property bool ok: true
    property string title
    property string detail
    property bool portfolio: false   // offers "View in Portfolio"
    signal done()
    signal back()
    signal viewPortfolio()

    spacing: 14

    // The form that had the keys is gone: they go on from the first button, its ring shown.
    onVisibleChanged: {
        if (visible)
            (portfolio ? viewButton : resultButton).forceActiveFocus(Qt.TabFocusReason)
    }

    Icon {
        objectName: "resultIcon"
        name: result.ok ? "checkmark.circle.fill" : "exclamationmark.circle.fill"
        size: 34
        color: result.ok ? Colors.accent : Colors.caution
    }
    ReadText {
        objectName: "resultTitle"
        width: result.width
        text: result.title
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.family: Typo.family
        font.pixelSize: 22
        font.weight: Font.DemiBold
        color: Colors.text
    }
    ReadText {
        objectName: "resultDetail"
        width: result.width
        text: result.detail
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Typo.small
        color: Colors.muted
    }
    Row {
        spacing: 8
        PillButton {
            id: viewButton
            objectName: "viewPortfolioButton"
            visible: result.portfolio
            title: "View in Portfolio"
            icon.name: "chart.pie"
            prominent: true
            onClicked: result.viewPortfolio()
        }
        PillButton {
            id: resultButton
            objectName: "resultButton"
            title: result.ok ? "Done" : "Back"
            prominent: !result.portfolio
            isDefault: result.visible
            onClicked: result.ok ? result.done() : result.back()
        }
    }
}
