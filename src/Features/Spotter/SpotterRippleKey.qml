import QtQuick
import Velto.Design
import Velto.Spotter

// A key cap with a ring that grows from it and fades out, again every 3 s
// while it shows. With reduced motion there is no ring at all.
Item {
    id: root
    property string text

    implicitWidth: cap.implicitWidth
    implicitHeight: cap.implicitHeight

    Loader {
        anchors.fill: cap
        active: !Theme.reduceMotion
        sourceComponent: Rectangle {
            id: ring
            objectName: "spotterRippleRing"
            radius: 8
            color: "transparent"
            border.width: 1.5
            border.color: Theme.primary
            opacity: 0.7
            ParallelAnimation {
                running: ring.visible
                loops: Animation.Infinite
                NumberAnimation { target: ring; property: "scale"; from: 1; to: 1.6; duration: SpotterMotion.rippleMs; easing.type: Easing.OutCubic }
                NumberAnimation { target: ring; property: "opacity"; from: 0.7; to: 0; duration: SpotterMotion.rippleMs; easing.type: Easing.OutCubic }
            }
        }
    }
    Keycap {
        id: cap
        text: root.text
    }
}
