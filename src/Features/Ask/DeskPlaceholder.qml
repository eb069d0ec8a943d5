import QtQuick
import Velto.Design

// A block that pulses in place of sources still on their way.
Rectangle {
    id: root
    implicitWidth: 292
    implicitHeight: 104
    radius: 12
    color: Qt.rgba(1, 1, 1, 0.035)
    SequentialAnimation on color {
        running: root.visible && !Theme.reduceMotion
        loops: Animation.Infinite
        ColorAnimation { to: Qt.rgba(1, 1, 1, 0.07); duration: 900; easing.type: Easing.InOutQuad }
        ColorAnimation { to: Qt.rgba(1, 1, 1, 0.035); duration: 900; easing.type: Easing.InOutQuad }
    }
}
