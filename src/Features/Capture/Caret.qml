import QtQuick
import Velto.Design

// The block after the words still being spoken: fades out and in once a
// second for as long as it is on screen.
Rectangle {
    id: root
    property bool on: true
    implicitWidth: 6
    implicitHeight: 12
    color: Theme.primary
    opacity: on ? 1 : 0

    SequentialAnimation on opacity {
        running: root.visible && !Theme.reduceMotion
        loops: Animation.Infinite
        NumberAnimation { from: 1; to: 0; duration: 500; easing.type: Easing.Linear }
        NumberAnimation { from: 0; to: 1; duration: 500; easing.type: Easing.Linear }
    }
}
