import QtQuick
import Velto.Design

// A small on/off switch that only shows a state.
Rectangle {
    id: root
    property bool on: false

    implicitWidth: 26
    implicitHeight: 15
    radius: height / 2
    color: Qt.rgba(1, 1, 1, root.on ? 0.9 : 0.14)
    Behavior on color { ColorAnimation { duration: Theme.reduceMotion ? 0 : 150 } }

    Rectangle {
        width: 11
        height: 11
        radius: 5.5
        y: 2
        x: root.on ? root.width - width - 2 : 2
        color: root.on ? Qt.rgba(0, 0, 0, 0.85) : "white"
        Behavior on x { SpringAnimation { spring: 6.3; damping: 0.85; epsilon: 0.25 } }
    }
}
