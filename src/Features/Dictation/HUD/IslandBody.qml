import QtQuick
import Velto.Design
import Velto.Dictation.HUD

// The black shape: a translucent rounded pill with a thin light border.
// Only the open shape holds the band.
Item {
    id: body
    objectName: "islandBody"

    property IslandModel model: null
    readonly property bool ready: model !== null
    readonly property bool shown: ready && model.shown
    readonly property string shape: ready ? model.shape : "sliver"
    readonly property real radius: ready ? model.cornerRadius : 20

    width: ready ? model.islandSize.width : 0
    height: ready ? model.islandSize.height : 0
    opacity: shown ? 1 : 0
    scale: shown ? 1 : 0.9
    transformOrigin: Item.Top
    transform: Translate { y: body.shown ? 0 : -8 }

    Behavior on width { NumberAnimation { duration: 260; easing.type: body.shape === "open" ? Easing.OutBack : Easing.InQuad } }
    Behavior on height { NumberAnimation { duration: 260; easing.type: body.shape === "open" ? Easing.OutBack : Easing.InQuad } }
    Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.OutQuad } }
    Behavior on scale { NumberAnimation { duration: 200; easing.type: Easing.OutQuad } }

    Shadow {
        caster: outline
        color: Qt.rgba(0, 0, 0, body.shape === "open" ? 0.32 : 0)
        blur: 12
        offsetY: 8
        radius: body.radius
    }

    Item {
        id: outline
        anchors.fill: parent
        clip: true

        Rectangle {
            objectName: "islandFill"
            anchors.fill: parent
            radius: body.radius
            color: Qt.rgba(0, 0, 0, 0.94)
        }

        IslandGlowLine {
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 1
            anchors.horizontalCenter: parent.horizontalCenter
            model: body.model
            shown: body.shown
        }

        IslandBand {
            id: band
            model: body.model
            width: parent.width
            height: parent.height
            transformOrigin: Item.Top
            opacity: body.shape === "open" ? 1 : 0
            scale: body.shape === "open" ? 1 : 0.92
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: body.shape === "open" ? 380 : 120; easing.type: Easing.OutQuad } }
            Behavior on scale { NumberAnimation { duration: 380; easing.type: Easing.OutBack } }
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: body.radius
        color: "transparent"
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.12)
    }
}
