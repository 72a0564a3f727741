import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Ondrika.Design
import Ondrika.State

// The alert shown when the market's page on Polymarket cannot be opened: it offers the same
// question on the separate US exchange. The report view makes it while the frame's `offerUSSearch`
// is on, and closing it (either button, Escape) turns that off. Return presses "Search on
// Polymarket US" unless the keyboard has brought the focus to Cancel.
T.Popup {
    id: alert

    required property ReportFrame frame
    // The presenter that set the flag, told when the alert closes.
    property var reportPresenter: null
    // The main window's shell, told while the alert stands; null outside the window.
    property var shell: null

    objectName: "siteAlert"
    parent: T.Overlay.overlay
    modal: true
    focus: true
    closePolicy: T.Popup.CloseOnEscape
    anchors.centerIn: parent
    width: Math.min(420, parent ? parent.width - 40 : 420)
    // The templates give a popup no size of its own: it is as tall as what it holds.
    implicitHeight: contentHeight + topPadding + bottomPadding
    padding: 22
    onAboutToShow: if (shell) shell.sheetOpened(alert)
    onClosed: {
        if (shell)
            shell.sheetClosed(alert)
        frame.offerUSSearch = false
        if (reportPresenter)
            reportPresenter.dismissUSSearch()
    }

    T.Overlay.modal: Rectangle {
        color: "#59000000"
    }

    background: Rectangle {
        radius: 18
        color: Colors.surface
        border.width: 1
        border.color: Colors.stroke
    }

    contentItem: FocusScope {
        focus: true
        Accessible.role: Accessible.AlertMessage
        Accessible.name: alert.frame.siteAlertTitle
        Accessible.description: message.text
        implicitWidth: content.implicitWidth
        implicitHeight: content.implicitHeight
        Keys.onReturnPressed: search.activate()
        Keys.onEnterPressed: search.activate()

        ColumnLayout {
            id: content
            anchors.fill: parent
            spacing: 14

            Text {
                objectName: "siteAlertTitle"
                Layout.fillWidth: true
                text: alert.frame.siteAlertTitle
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Typo.bodyMedium
                color: Colors.text
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            ReadText {
                id: message
                objectName: "siteAlertMessage"
                Layout.fillWidth: true
                text: "Polymarket US is a separate US exchange with its own markets and prices."
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Typo.body
                color: Colors.muted
            }
            RowLayout {
                Layout.alignment: Qt.AlignRight
                spacing: 10

                PillButton {
                    objectName: "siteAlertCancel"
                    title: "Cancel"
                    onClicked: alert.close()
                }
                PillButton {
                    id: search
                    objectName: "siteAlertSearch"
                    title: "Search on Polymarket US"
                    prominent: true
                    onClicked: {
                        alert.frame.searchOnPolymarketUS()
                        alert.close()
                    }
                }
            }
        }
    }
}
