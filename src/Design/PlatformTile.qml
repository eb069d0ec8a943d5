import QtQuick
import Velto.Design

// The rounded square picture of where a note came from: a meeting
// platform's picture, an application's icon, or a drawn stand-in.
Item {
    id: root
    /// "platform" (then `platform` names it) or "app" (then `appId`).
    property string kind: "platform"
    property string platform: "dictation"
    property string appId: ""
    property real size: 40

    readonly property real radius: Looks.tileRadius(size)
    readonly property color tint: Looks.tileColour(kind, platform)

    implicitWidth: size
    implicitHeight: size

    Shadow {
        caster: face
        color: Qt.rgba(0, 0, 0, 0.3)
        blur: 0.1 * root.size
        offsetY: 0.04 * root.size
        radius: root.radius
    }
    Rectangle {
        id: face
        width: root.size
        height: root.size
        radius: root.radius
        gradient: Gradient {
            GradientStop { position: 0; color: Theme.lighten(root.tint, 0.2) }
            GradientStop { position: 1; color: root.tint }
        }
        visible: !picture.available
        SymbolImage {
            anchors.centerIn: parent
            symbol: Looks.tileSymbol(root.kind, root.platform)
            size: 0.5 * root.size
            color: "white"
        }
    }
    PlatformPicture {
        id: picture
        width: root.size
        height: root.size
        kind: root.kind
        key: root.kind === "app" ? root.appId : root.platform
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
