import QtQuick
import QtQuick.Layouts
import Ondrika.Design
import Ondrika.State

// Section 6 of the report: the suggested stake, then the buttons (buy or bet, practice, research,
// the venue's page) and a short-lived confirmation. The buttons call the state's operations
// through the presenter; a failed practice trade reads in the caution colour.
Item {
    id: section

    required property ReportPresenter presenter
    readonly property var actions: presenter.actions

    implicitHeight: content.implicitHeight

    ReportTintMap { id: tints }

    ColumnLayout {
        id: content
        width: section.width
        spacing: 10

        ReadText {
            objectName: "stakeLine"
            visible: text !== ""
            Layout.fillWidth: true
            text: section.actions.stakeLine || ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Typo.small
            color: Colors.muted
        }
        Flow {
            Layout.fillWidth: true
            spacing: 8

            Repeater {
                model: section.actions.buttons || []

                PillButton {
                    required property var modelData
                    objectName: "action-" + modelData.kind
                    title: modelData.title
                    icon.name: modelData.icon
                    prominent: modelData.prominent
                    onClicked: section.presenter.press(modelData.kind)
                }
            }
            ReadText {
                objectName: "toast"
                height: 34
                verticalAlignment: Text.AlignVCenter
                text: section.presenter.toast
                textFormat: Text.PlainText
                font: Typo.small
                color: tints.color(section.presenter.toastTint)
                opacity: text === "" ? 0 : 1

                Behavior on opacity {
                    NumberAnimation { duration: 200 }
                }
            }
        }
    }
}
