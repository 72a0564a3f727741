import QtQuick
import Ondrika.Design
import Ondrika.Pieces

// The progress card of an analysis that is reading its sources, two steps done.
Item {
    id: gallery

    property var live

    AnalysisProgress {
        x: 32
        y: 28
        width: gallery.width - 64
        live: gallery.live
    }
}
