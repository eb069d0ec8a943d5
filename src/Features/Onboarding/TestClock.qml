import QtQuick
import QtQuick.Shapes
import Velto.Design

// The test's ring clock: a faint track, the part recorded in the primary
// colour from the top, and the time in the middle. What it shows comes from
// the step; the ring only animates between seconds.
Item {
    id: root
    /// Share of the minute recorded, 0 to 1.
    property real progress: 0
    /// The time shown, already capped at the test's length.
    property string clock: "00:00"
    property bool live: false

    implicitWidth: 108
    implicitHeight: 108

    property real shown: progress
    Behavior on shown { enabled: !Theme.reduceMotion; NumberAnimation { duration: 1000; easing.type: Easing.Linear } }

    Shape {
        anchors.fill: parent
        // Smooth edges on the software and GL renderers alike.
        layer.enabled: true
        layer.samples: 4
        ShapePath {
            strokeColor: Theme.alpha("white", 0.08)
            strokeWidth: 5
            fillColor: "transparent"
            capStyle: ShapePath.FlatCap
            PathAngleArc { centerX: 54; centerY: 54; radiusX: 51.5; radiusY: 51.5; startAngle: 0; sweepAngle: 360 }
        }
        ShapePath {
            strokeColor: root.shown > 0 ? Theme.primary : "transparent"
            strokeWidth: 5
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: 54; centerY: 54; radiusX: 51.5; radiusY: 51.5
                startAngle: -90
                sweepAngle: 360 * Math.max(0, Math.min(1, root.shown))
            }
        }
    }
    Column {
        anchors.centerIn: parent
        spacing: 4
        LiveDot {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: root.live
            color: Theme.primary
            beat: root.clock
        }
        Text {
            objectName: "testClockTime"
            anchors.horizontalCenter: parent.horizontalCenter
            textFormat: Text.PlainText
            text: root.clock
            font: Theme.font(22, Font.DemiBold, true)
            color: Theme.text
        }
    }
}
