import QtQuick
import Ondrika.Design

// Loading text with a highlight running across its glyphs: drawn in `base`, with a band from
// `base` to `highlight` and back sweeping left to right every 2 s (max(45 % of the text's width,
// 60) wide). With reduce motion the text is drawn plainly in `highlight`.
Item {
    id: shimmer

    property string text
    property font font: Typo.body
    property color base: Colors.muted
    property color highlight: Colors.text
    property bool wrap: false
    readonly property bool moving: visible && !Motion.reduceMotion

    implicitWidth: painter.implicitWidth
    implicitHeight: painter.implicitHeight
    Accessible.role: Accessible.StaticText
    Accessible.ignored: !visible || opacity === 0
    Accessible.name: text

    FrameHold {
        active: shimmer.moving
    }

    ShimmerTextPainter {
        id: painter
        objectName: "painter"
        anchors.fill: parent
        text: shimmer.text
        font: shimmer.font
        wrap: shimmer.wrap
        base: Motion.reduceMotion ? shimmer.highlight : shimmer.base
        highlight: shimmer.highlight
        banded: shimmer.moving
        bandWidth: DesignRules.shimmerBandWidth(width)
        bandOffset: shimmer.moving ? DesignRules.shimmerBandOffset(FrameClock.seconds, width) : 0
    }
}
