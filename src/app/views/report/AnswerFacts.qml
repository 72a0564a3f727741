import QtQuick
import Ondrika.Design
import Ondrika.State

// Section 3 of the report: up to four lines that put the price in context (one outcome of a set,
// the crypto spot price and a rough guide from past swings, a large seven-day move). Nothing when
// there is no line.
Rectangle {
    id: section

    required property ReportPresenter presenter

    implicitHeight: section.presenter.facts.length > 0 ? lines.implicitHeight + 32 : 0
    visible: section.presenter.facts.length > 0
    radius: 22
    color: Colors.surface

    Column {
        id: lines
        x: 16
        y: 16
        width: section.width - 32
        spacing: 8

        Repeater {
            model: section.presenter.facts

            Item {
                required property var modelData
                objectName: "factLine"
                width: lines.width
                implicitHeight: Math.max(factText.implicitHeight, factIcon.implicitHeight)

                Icon {
                    id: factIcon
                    y: 1
                    name: modelData.icon
                    size: Typo.small.pixelSize
                    color: Colors.muted
                }
                Text {
                    id: factText
                    x: 24
                    width: parent.width - 24
                    text: modelData.text
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Typo.small
                    color: Colors.text
                }
            }
        }
    }
}
