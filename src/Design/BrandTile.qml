import QtQuick
import Velto.Design

// An integration provider's picture, or its initial on a faint square.
Item {
    id: root
    property string provider: ""
    property real size: 40

    readonly property string picture: Looks.brandTilePicture(provider)
    readonly property real radius: Looks.tileRadius(size)

    implicitWidth: size
    implicitHeight: size

    Rectangle {
        width: root.size
        height: root.size
        radius: root.radius
        visible: root.picture === ""
        color: Qt.rgba(1, 1, 1, 0.08)
        Text {
            textFormat: Text.PlainText
            anchors.centerIn: parent
            text: Looks.brandTileLetter(root.provider)
            font: Theme.font(root.size * 0.42, Font.DemiBold)
            color: Theme.secondary
        }
    }
    PlatformPicture {
        width: root.size
        height: root.size
        visible: root.picture !== ""
        kind: "file"
        key: root.picture
        radius: root.radius
    }
    Rectangle {
        width: root.size
        height: root.size
        radius: root.radius
        color: "transparent"
        border.width: Looks.tileBorder(root.size)
        border.color: Qt.rgba(1, 1, 1, 0.14)
    }
}
