import QtQuick
import QtQuick.Shapes
import Ondrika.Design

// The highlight band that makes placeholders shimmer: a 380-wide horizontal gradient, clear to
// `highlight` to clear, that crosses the whole window once per `period`, easing in and out. Its
// position is the same in window coordinates for every band of one period, so neighbouring
// placeholders shimmer as one. The band is the fill of the placeholder's own shape, so nothing is
// painted outside it and no clip is needed (a clip cuts rectangles only): the rectangle the band
// is given, its corners rounded by `radius` (half the height makes a capsule), or, with `ring`
// above 0, the circle inscribed in that rectangle stroked `ring` wide, half inside and half
// outside the circle. With reduce motion it draws nothing.
Item {
    id: sweep

    property color highlight: "white"
    property real period: 1.7
    property real radius: 0
    property real ring: 0
    readonly property bool moving: visible && !Motion.reduceMotion
    // The band's left edge in the sweep's own coordinates.
    readonly property real bandX: moving ? DesignRules.sweepOffset(FrameClock.seconds, period, mapToItem(null, 0, 0).x) : 0
    readonly property real bandWidth: 380

    FrameHold {
        active: sweep.moving
    }

    Shape {
        objectName: "band"
        anchors.fill: parent
        // Off the shape the band would paint nothing: the shape is not drawn at all then.
        visible: sweep.moving && sweep.bandX < sweep.width && sweep.bandX + sweep.bandWidth > 0
        antialiasing: true

        ShapePath {
            strokeWidth: -1
            strokeColor: "transparent"
            fillRule: ShapePath.OddEvenFill
            fillGradient: LinearGradient {
                x1: sweep.bandX
                y1: 0
                x2: sweep.bandX + sweep.bandWidth
                y2: 0

                GradientStop { position: 0; color: Qt.rgba(sweep.highlight.r, sweep.highlight.g, sweep.highlight.b, 0) }
                GradientStop { position: 0.5; color: sweep.highlight }
                GradientStop { position: 1; color: Qt.rgba(sweep.highlight.r, sweep.highlight.g, sweep.highlight.b, 0) }
            }

            PathSvg {
                path: sweep.ring > 0 ? sweep.ringOutline(sweep.width, sweep.height, sweep.ring)
                                     : sweep.roundedOutline(sweep.width, sweep.height, sweep.radius)
            }
        }
    }

    function roundedOutline(w: real, h: real, radius: real): string {
        const r = Math.max(0, Math.min(radius, w / 2, h / 2))
        if (r === 0)
            return `M 0 0 H ${w} V ${h} H 0 Z`
        return `M ${r} 0 H ${w - r} A ${r} ${r} 0 0 1 ${w} ${r} V ${h - r} A ${r} ${r} 0 0 1 ${w - r} ${h} `
             + `H ${r} A ${r} ${r} 0 0 1 0 ${h - r} V ${r} A ${r} ${r} 0 0 1 ${r} 0 Z`
    }

    // Two circles filled even-odd: the space between them is the ring.
    function ringOutline(w: real, h: real, ring: real): string {
        const cx = w / 2
        const cy = h / 2
        const middle = Math.min(w, h) / 2
        const circle = r => r <= 0 ? ""
            : `M ${cx - r} ${cy} A ${r} ${r} 0 1 0 ${cx + r} ${cy} A ${r} ${r} 0 1 0 ${cx - r} ${cy} Z `
        return circle(middle + ring / 2) + circle(middle - ring / 2)
    }
}
