import QtQuick
import Velto.Design

// The small sign before the words, in a 12 by 12 frame.
Item {
    id: root

    property string mark: ""

    width: 12
    height: 12

    // live: the accent dot with a halo that swells and fades every 1.6 s.
    Rectangle {
        id: halo
        property real p
        visible: root.mark === "live"
        anchors.centerIn: parent
        width: 9 + 14 * p
        height: width
        radius: width / 2
        color: Theme.primary
        opacity: 0.45 * (1 - p)
        SequentialAnimation on p {
            running: halo.visible
            loops: Animation.Infinite
            NumberAnimation { from: 0; to: 1; duration: 1120 }
            PauseAnimation { duration: 480 }
        }
    }
    Rectangle {
        anchors.centerIn: parent
        visible: root.mark === "live" || root.mark === "waiting" || root.mark === "working" || root.mark === "quiet"
        width: 9
        height: 9
        radius: 4.5
        color: root.mark === "live" ? Theme.primary
             : root.mark === "waiting" ? Theme.alpha(Theme.primary, 0.75)
             : root.mark === "working" ? Qt.rgba(1, 1, 1, 0.55)
             : Qt.rgba(1, 1, 1, 0.3)
    }
    Rectangle {
        anchors.centerIn: parent
        visible: root.mark === "ring"
        width: 10
        height: 10
        radius: 5
        color: "transparent"
        border.width: 1.5
        border.color: Theme.primary
    }
    SymbolImage {
        anchors.centerIn: parent
        visible: symbol !== ""
        symbol: root.mark === "landed" ? "checkmark"
              : root.mark === "alert" ? "exclamationmark.circle.fill"
              : root.mark === "lock" ? "lock.fill" : ""
        size: root.mark === "alert" ? 12 : 10
        color: root.mark === "landed" ? Theme.primary
             : root.mark === "alert" ? Qt.rgba(1, 1, 1, 0.85) : Qt.rgba(1, 1, 1, 0.7)
    }
}
