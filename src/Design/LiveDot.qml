import QtQuick
import Velto.Design

// A small dot with a ring that keeps pulsing out: something is live.
// The ring spreads beyond the 8 px dot without taking room; with reduce
// motion the dot stands alone. The pulse runs only while the dot can be
// seen: a hidden dot (or one in a minimised or hidden window) would still
// make the window draw every frame.
Item {
    id: root
    property color color: Theme.primary

    implicitWidth: 8
    implicitHeight: 8

    Rectangle {
        id: ring
        visible: !Theme.reduceMotion
        anchors.fill: parent
        radius: width / 2
        color: Theme.alpha(root.color, 0.4)
    }
    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: root.color
    }

    ParallelAnimation {
        objectName: "liveDotPulse"
        running: root.visible && root.Window.visibility !== Window.Minimized
                 && root.Window.visibility !== Window.Hidden && !Theme.reduceMotion
        loops: Animation.Infinite
        // A pulse stopped halfway leaves no ring behind.
        onRunningChanged: if (!running) { ring.scale = 1; ring.opacity = 1 }
        NumberAnimation { target: ring; property: "scale"; from: 1; to: 2.6; duration: 1500; easing: Theme.easeOut }
        NumberAnimation { target: ring; property: "opacity"; from: 1; to: 0; duration: 1500; easing: Theme.easeOut }
    }
}
