import QtQuick
import Velto.Design
import Velto.Dictation.HUD

// The black shape: grown out of the notch with square top corners, or a
// translucent rounded pill with a thin light border. Only the open shape
// holds the band; the peek shows the hint alone.
Item {
    id: body
    objectName: "islandBody"

    property IslandModel model: null
    readonly property bool ready: model !== null
    readonly property bool notched: ready && model.hasNotch
    readonly property bool shown: ready && model.shown
    readonly property string shape: ready ? model.shape : "sliver"
    readonly property real notchHeight: notched ? model.notch.height : 0
    readonly property real radius: ready ? model.cornerRadius : 20

    width: ready ? model.islandSize.width : 0
    height: ready ? model.islandSize.height : 0
    opacity: shown ? 1 : 0
    scale: notched || shown ? 1 : 0.9
    transformOrigin: Item.Top
    transform: Translate { y: body.notched || body.shown ? 0 : -8 }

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
            color: Qt.rgba(0, 0, 0, body.notched ? 1 : 0.94)
        }
        // Under a notch the top corners are square, merged with it.
        Rectangle {
            visible: body.notched
            width: parent.width
            height: Math.min(body.radius, parent.height)
            color: "black"
        }

        IslandGlowLine {
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 1
            anchors.horizontalCenter: parent.horizontalCenter
            model: body.model
            shown: body.shown
        }

        Text {
            textFormat: Text.PlainText
            objectName: "islandPeek"
            width: parent.width
            y: body.notchHeight + (parent.height - body.notchHeight - height) / 2 + (visible ? 0 : 5)
            opacity: body.shape === "peek" ? 1 : 0
            visible: opacity > 0
            horizontalAlignment: Text.AlignHCenter
            text: body.ready ? body.model.text : ""
            font: Theme.font(10.5, Font.Medium)
            color: Qt.rgba(1, 1, 1, 0.45)
            maximumLineCount: 1
            Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.OutQuad } }
        }

        IslandBand {
            id: band
            model: body.model
            y: body.notchHeight
            width: parent.width
            height: parent.height - body.notchHeight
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
        visible: !body.notched
        radius: body.radius
        color: "transparent"
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.12)
    }
}
