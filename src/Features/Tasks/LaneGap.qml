import QtQuick
import QtQuick.Shapes
import Velto.Design

// Where the carried card would land: a dashed box its height.
Item {
    id: root
    property real gapHeight: 0
    implicitHeight: root.gapHeight
    // The border's rounded rectangle, half a pixel inside the edge.
    readonly property string outline: {
        const r = 11.5, l = 0.5, t = 0.5, w = Math.max(root.width - 1, 2 * r), h = Math.max(root.height - 1, 2 * r)
        return `M ${l + r} ${t} H ${l + w - r} A ${r} ${r} 0 0 1 ${l + w} ${t + r} V ${t + h - r}`
             + ` A ${r} ${r} 0 0 1 ${l + w - r} ${t + h} H ${l + r} A ${r} ${r} 0 0 1 ${l} ${t + h - r}`
             + ` V ${t + r} A ${r} ${r} 0 0 1 ${l + r} ${t} Z`
    }

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: Theme.alpha(Theme.primary, 0.06)
    }
    Shape {
        anchors.fill: parent
        ShapePath {
            strokeColor: Theme.alpha(Theme.primary, 0.45)
            strokeWidth: 1
            fillColor: "transparent"
            strokeStyle: ShapePath.DashLine
            dashPattern: [4, 4]
            PathSvg { path: root.outline }
        }
    }
}
