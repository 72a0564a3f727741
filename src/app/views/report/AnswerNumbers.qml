import QtQuick
import QtQuick.Layouts
import Ondrika.Design
import Ondrika.State

// Section 5 of the report: three tiles: what the market says, what Ondrika says, and the pick (or
// the edge, or why there is none).
Item {
    id: section

    required property ReportPresenter presenter

    implicitHeight: tiles.implicitHeight

    ReportTintMap { id: tints }

    RowLayout {
        id: tiles
        width: section.width
        spacing: 14

        Repeater {
            model: section.presenter.tiles

            StatTile {
                required property var modelData
                objectName: "statTile"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                // One height for the row: the tallest tile's, whatever each note's length.
                Layout.fillHeight: true
                label: modelData.label
                value: modelData.value
                unit: modelData.unit
                note: modelData.note
                badge: modelData.badge
                badgeColor: tints.color(modelData.badgeTint)
            }
        }
    }
}
