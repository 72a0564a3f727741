import QtQuick
import QtQuick.Layouts
import Ondrika.Design

// The loading placeholders under one sweep band: the answer skeleton beside a paper panel of row
// ghosts, and the explore skeleton.
Item {
    id: gallery

    ColumnLayout {
        x: 32
        y: 28
        width: gallery.width - 64
        spacing: 22

        SectionLabel { text: "Answer skeleton and paper rows" }
        RowLayout {
            Layout.fillWidth: true
            spacing: 22

            AnswerSkeleton {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
            }
            PaperPanel {
                Layout.preferredWidth: 1
                Layout.alignment: Qt.AlignTop
                title: "Loading rows"

                PaperRowGhost {}
                PaperRowGhost {}
                PaperRowGhost {}
            }
        }

        SectionLabel { text: "Explore skeleton" }
        ExploreSkeleton {
            Layout.fillWidth: true
        }
    }
}
