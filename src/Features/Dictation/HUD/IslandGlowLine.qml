import QtQuick
import Velto.Dictation.HUD

// The thin light under the island: it breathes at rest, follows the level
// while listening, pulses while working. Its look comes from the model.
Item {
    id: root

    property IslandModel model: null
    property bool shown: true
    property real t: 0
    // The mode, level and size are read first so the line follows them too.
    readonly property var look: model ? (model.glow, model.level, model.islandSize, model.glowLook(t)) : null

    width: look ? look.width : 0
    height: look ? look.height : 1
    // Follows its timeline frame by frame: no easing of its own.
    opacity: look ? look.opacity : 0

    // Breathing and working lines move on their own, at their frame rate;
    // the others change only with their inputs.
    FrameAnimation {
        property real since: 0
        running: root.shown && root.look !== null && root.look.frame > 0
        onTriggered: {
            since += frameTime
            if (since < root.look.frame)
                return
            root.t += since
            since = 0
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: root.look ? Qt.rgba(root.look.colour.r, root.look.colour.g, root.look.colour.b, 0) : "transparent" }
            GradientStop { position: 0.5; color: root.look ? root.look.colour : "transparent" }
            GradientStop { position: 1; color: root.look ? Qt.rgba(root.look.colour.r, root.look.colour.g, root.look.colour.b, 0) : "transparent" }
        }
    }
}
