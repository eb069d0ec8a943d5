import QtQuick
import Velto.Design

// A small dot with a ring that keeps pulsing out: something is live.
// The ring spreads beyond the 8 px dot without taking room; with reduce
// motion the dot stands alone.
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
        running: !Theme.reduceMotion
        loops: Animation.Infinite
        NumberAnimation { target: ring; property: "scale"; from: 1; to: 2.6; duration: 1500; easing: Theme.easeOut }
        NumberAnimation { target: ring; property: "opacity"; from: 1; to: 0; duration: 1500; easing: Theme.easeOut }
    }
}
