import QtQuick
import QtQuick.Layouts
import Ondrika.Design

// One row of a paper panel while its list loads: a disc, two lines, a chip and a figure.
Item {
    id: row

    implicitWidth: layout.implicitWidth + 24
    implicitHeight: layout.implicitHeight + 18
    Layout.fillWidth: true
    Accessible.ignored: true

    RowLayout {
        id: layout
        x: 12
        y: 9
        width: row.width - 24
        spacing: 14

        Ghost { onPaper: true; ghostWidth: 34; ghostHeight: 34; radius: 17 }
        ColumnLayout {
            spacing: 7
            Ghost { onPaper: true; ghostWidth: 220; ghostHeight: 11; radius: 6 }
            Ghost { onPaper: true; ghostWidth: 150; ghostHeight: 9; radius: 6 }
        }
        Item { Layout.fillWidth: true; Layout.minimumWidth: 12 }
        Ghost { onPaper: true; ghostWidth: 58; ghostHeight: 22; radius: 11 }
        Ghost { onPaper: true; ghostWidth: 56; ghostHeight: 14; radius: 6 }
    }
}
