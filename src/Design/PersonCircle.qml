import QtQuick
import QtQuick.Shapes
import Velto.Design

// A round avatar with a person's initials; lit with the accent, or pending
// with a dashed outline (pending wins).
Item {
    id: root
    property string initials: ""
    property bool lit: false
    property bool pending: false
    property real size: 32

    implicitWidth: size
    implicitHeight: size

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: Looks.personFill(root.lit, root.pending)
    }
    Shape {
        anchors.fill: parent
        visible: root.pending
        antialiasing: true
        ShapePath {
            strokeColor: Theme.tertiary
            strokeWidth: 1
            strokeStyle: ShapePath.DashLine
            dashPattern: [3, 3]
            fillColor: "transparent"
            PathAngleArc {
                centerX: root.size / 2
                centerY: root.size / 2
                radiusX: root.size / 2 - 0.5
                radiusY: root.size / 2 - 0.5
                startAngle: 0
                sweepAngle: 360
            }
        }
    }
    Text {
        textFormat: Text.PlainText
        anchors.centerIn: parent
        text: root.initials
        font: Theme.font(root.size * 0.37, Font.DemiBold)
        color: Looks.personText(root.pending)
    }
}
