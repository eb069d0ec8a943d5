import QtQuick
import Velto.Design

// Lay over a control with the same shape: a band of light runs around its
// border while `active`. Never takes clicks. With reduce motion, a still
// ring in the palette's colours.
Item {
    id: root
    property bool active: false
    property bool colorful: true
    property real strength: 1
    /// Seconds for one turn; must be positive.
    property real period: 2.6
    /// Corner radius of the control; negative for a circle.
    property real cornerRadius: -1
    property bool reduceMotion: Theme.reduceMotion

    implicitWidth: 32
    implicitHeight: 32
    enabled: false
    opacity: active ? 1 : 0
    Behavior on opacity {
        NumberAnimation { duration: root.active ? 600 : 500; easing: Theme.easeInOut }
    }

    BorderBeamItem {
        id: beam
        readonly property real margin: 8
        x: -margin
        y: -margin
        width: root.width + 2 * margin
        height: root.height + 2 * margin
        inset: margin
        colorful: root.colorful
        strength: root.strength
        cornerRadius: root.cornerRadius
        still: root.reduceMotion
        visible: root.opacity > 0
    }

    FrameAnimation {
        running: root.active && !root.reduceMotion && root.visible
                 && root.Window.visibility !== Window.Minimized && root.Window.visibility !== Window.Hidden
        onTriggered: {
            const t = Theme.referenceSeconds()
            beam.angle = Theme.beamAngle(t, root.period)
            beam.hue = Theme.beamHue(t)
        }
    }
}
