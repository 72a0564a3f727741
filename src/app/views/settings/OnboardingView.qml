import QtQuick
import QtQuick.Layouts
import Ondrika.Design
import Ondrika.State

// The first-run sheet's content: the welcome, the built-in AI's step with its status row, and
// Start (also Return), which records that the sheet was seen and closes it.
Rectangle {
    id: sheet

    required property var shell

    objectName: "onboardingView"
    implicitWidth: 560
    implicitHeight: column.implicitHeight + 72
    // Inside the sheet's rounded frame, 1 in from its edge.
    radius: 21
    color: Colors.canvas

    OnboardingPresenter {
        id: onboarding
        state: sheet.shell ? sheet.shell.state : null
    }

    ColumnLayout {
        id: column
        x: 36
        y: 36
        width: sheet.width - 72
        spacing: 26

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 10

            BrandMark {
                implicitWidth: 34
                implicitHeight: 34
            }
            Text {
                Layout.fillWidth: true
                text: "Welcome to Ondrika"
                textFormat: Text.PlainText
                font.family: Typo.family
                font.pixelSize: 32
                font.weight: Font.Light
                color: Colors.text
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            ReadText {
                Layout.fillWidth: true
                text: "A prediction-market analyst that lives on your computer. Nothing to configure."
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Typo.body
                color: Colors.muted
            }
        }

        RowLayout {
            objectName: "onboardingStep"
            Layout.fillWidth: true
            spacing: 14

            Icon {
                objectName: "onboardingMark"
                Layout.alignment: Qt.AlignTop
                name: onboarding.done ? "checkmark.circle.fill" : "circle"
                size: 15
                color: onboarding.done ? Colors.positive : Colors.faint
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 6

                ReadText {
                    objectName: "onboardingTitle"
                    Layout.fillWidth: true
                    text: onboarding.stepTitle
                    textFormat: Text.PlainText
                    font: Typo.bodyMedium
                    color: Colors.text
                }
                AIStatusRow {
                    appState: sheet.shell ? sheet.shell.state : null
                    detailed: true
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true

            ReadText {
                objectName: "onboardingFooter"
                Layout.fillWidth: true
                text: onboarding.footer
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Typo.caption
                color: Colors.faint
            }
            PillButton {
                objectName: "onboardingDone"
                title: "Start"
                prominent: true
                isDefault: true
                onClicked: onboarding.start()
            }
        }
    }
}
