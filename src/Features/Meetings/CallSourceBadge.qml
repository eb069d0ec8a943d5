import QtQuick
import Velto.Design

// The call card's badge: the product's mark on a dark tile, with the call's
// application icon or service tile over its bottom-right corner. Which of
// the two shows is decided by the card's model (`kind` and `key`).
Item {
    id: root
    property real size: 40
    /// "app" (then `key` is a desktop-file id) or "platform" (a tile's platform).
    property string kind: "platform"
    property string key: "mic"
    property string appName: ""

    implicitWidth: size
    implicitHeight: size
    Accessible.name: appName
    Accessible.role: Accessible.Graphic

    Rectangle {
        anchors.fill: parent
        radius: 0.25 * root.size
        color: Qt.rgba(0, 0, 0, 0.85)
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.10)
        VeltoMark {
            anchors.centerIn: parent
            size: 0.55 * root.size
            color: Theme.text
            spinning: false
        }
    }

    Item {
        id: corner
        width: 0.5 * root.size
        height: 0.5 * root.size
        x: root.size - width + 0.16 * root.size
        y: root.size - height + 0.16 * root.size

        Shadow {
            caster: appIcon
            visible: root.kind === "app"
            color: Qt.rgba(0, 0, 0, 0.4)
            blur: 2
            offsetY: 1
            radius: 0.12 * root.size
        }
        PlatformPicture {
            id: appIcon
            anchors.fill: parent
            visible: root.kind === "app"
            kind: "app"
            key: root.kind === "app" ? root.key : ""
        }
        Item {
            anchors.fill: parent
            visible: root.kind !== "app"
            PlatformTile {
                anchors.centerIn: parent
                kind: "platform"
                platform: root.kind === "app" ? "mic" : root.key
                size: 0.45 * root.size
            }
            Rectangle {
                anchors.fill: parent
                radius: 0.12 * root.size
                color: "transparent"
                border.width: 2
                border.color: Qt.rgba(0.16, 0.16, 0.16, 1)
            }
        }
    }
}
