import QtQuick
import QtQuick.Shapes
import Velto.Design

// A rounded outline of short dashes inside its bounds (corner radius 14).
Shape {
    id: root
    property real radius: 14
    // The stroke's centre line, half a pixel in from each edge.
    readonly property real l: 0.5
    readonly property real t: 0.5
    readonly property real r: width - 0.5
    readonly property real b: height - 0.5

    ShapePath {
        strokeColor: Theme.hairline
        strokeWidth: 1
        fillColor: "transparent"
        strokeStyle: ShapePath.DashLine
        dashPattern: [4, 4]
        startX: root.l + root.radius
        startY: root.t
        PathLine { x: root.r - root.radius; y: root.t }
        PathArc { x: root.r; y: root.t + root.radius; radiusX: root.radius; radiusY: root.radius }
        PathLine { x: root.r; y: root.b - root.radius }
        PathArc { x: root.r - root.radius; y: root.b; radiusX: root.radius; radiusY: root.radius }
        PathLine { x: root.l + root.radius; y: root.b }
        PathArc { x: root.l; y: root.b - root.radius; radiusX: root.radius; radiusY: root.radius }
        PathLine { x: root.l; y: root.t + root.radius }
        PathArc { x: root.l + root.radius; y: root.t; radiusX: root.radius; radiusY: root.radius }
    }
}
