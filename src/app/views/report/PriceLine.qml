import QtQuick
import QtQuick.Shapes
import Ondrika.Design
import Ondrika.State

// A price history as a line over four dashed grid lines, with a ringed dot at its last value;
// fewer than two values draw the grid alone.
Item {
    id: chart

    // Prices in time order, 0 to 1.
    property var values: []
    property color color: Colors.accent
    readonly property var rules: ReportPieces.priceLine(values, width, height)
    readonly property var points: rules.points

    Accessible.role: Accessible.Graphic
    Accessible.name: rules.accessibleName
    Accessible.ignored: !visible || opacity === 0

    Repeater {
        model: 4
        delegate: Shape {
            required property int index
            y: chart.height * index / 3
            width: chart.width
            height: 1
            ShapePath {
                strokeColor: Colors.stroke
                strokeWidth: 1
                strokeStyle: ShapePath.DashLine
                dashPattern: [3, 5]
                fillColor: "transparent"
                startX: 0
                startY: 0
                PathLine { x: chart.width; y: 0 }
            }
        }
    }

    Shape {
        objectName: "line"
        anchors.fill: parent
        visible: chart.points.length >= 2
        ShapePath {
            strokeColor: chart.color
            strokeWidth: 2.5
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            startX: chart.points.length > 0 ? chart.points[0].x : 0
            startY: chart.points.length > 0 ? chart.points[0].y : 0
            PathPolyline { path: chart.points.map(p => Qt.point(p.x, p.y)) }
        }
    }

    Rectangle {
        objectName: "endDot"
        visible: chart.points.length >= 2
        readonly property var last: chart.points.length > 0 ? chart.points[chart.points.length - 1] : ({ x: 0, y: 0 })
        x: last.x - 5 - 1.5
        y: last.y - 5 - 1.5
        width: 13
        height: 13
        radius: 6.5
        color: chart.color
        border.width: 3
        border.color: Colors.surface
    }
}
