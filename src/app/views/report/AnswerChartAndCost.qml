import QtQuick
import QtQuick.Layouts
import Ondrika.Design
import Ondrika.Pieces
import Ondrika.State

// Section 7 of the report: the lead outcome's price chart (once its history has come, with four
// values or more) beside what a share really costs, with a limit-order idea when one would save
// money. Without a chart the cost panel takes the whole width. Side by side, the two panels share
// the row by fixed preferred widths: the cost panel's natural width follows the width it is given
// (its price bar spans whatever it has), so a share by natural widths would never settle.
Item {
    id: section

    required property ReportPresenter presenter
    readonly property var chart: presenter.chart
    readonly property var cost: presenter.cost

    implicitHeight: row.implicitHeight

    RowLayout {
        id: row
        width: section.width
        spacing: 16

        InfoPanel {
            objectName: "chartPanel"
            visible: section.chart.shown === true
            Layout.alignment: Qt.AlignTop
            Layout.fillWidth: true
            Layout.preferredWidth: 450
            title: section.chart.title || ""
            trailing: ChangeBadge { change: section.chart.change }

            PriceLine {
                Layout.fillWidth: true
                Layout.preferredHeight: 150
                values: section.chart.history || []
                color: Pastel.violet
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 8

                ReadText {
                    text: section.chart.axisLeft || ""
                    textFormat: Text.PlainText
                    font: Typo.caption
                    color: Colors.faint
                }
                Item { Layout.fillWidth: true }
                ReadText {
                    text: section.chart.axisRight || ""
                    textFormat: Text.PlainText
                    font: Typo.caption
                    color: Colors.muted
                }
            }
            ReadText {
                objectName: "dayRangeLine"
                visible: text !== ""
                Layout.fillWidth: true
                Layout.topMargin: 6
                text: section.chart.dayRangeLine || ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Typo.caption
                color: Colors.muted
            }
            ReadText {
                objectName: "priceNowLine"
                visible: text !== ""
                Layout.fillWidth: true
                Layout.topMargin: 6
                text: section.chart.priceNowLine || ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Typo.caption
                color: Colors.caution
            }
        }
        InfoPanel {
            objectName: "costPanel"
            Layout.alignment: Qt.AlignTop
            Layout.fillWidth: true
            Layout.preferredWidth: section.cost.fullWidth === false ? 370 : -1
            Layout.maximumWidth: section.cost.fullWidth === false ? 420 : -1
            title: "What a share really costs"

            PriceBar {
                Layout.fillWidth: true
                market: section.cost.market || 0
                cost: section.cost.cost || 0
                fair: section.cost.fair || 0
                buy: section.cost.buy === true
                hasFee: section.cost.hasFee === true
            }
            Item {
                objectName: "limitIdea"
                visible: (section.cost.limitLine || "") !== ""
                Layout.fillWidth: true
                Layout.topMargin: 12
                implicitHeight: visible ? Math.max(ideaText.implicitHeight, tag.implicitHeight + 2) : 0

                Icon {
                    id: tag
                    y: 2
                    name: "tag"
                    size: 12
                    color: Colors.accent
                }
                ReadText {
                    id: ideaText
                    x: tag.implicitWidth + 8
                    width: parent.width - x
                    text: section.cost.limitLine || ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Typo.caption
                    color: Colors.muted
                }
            }
        }
    }
}
