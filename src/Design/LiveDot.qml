import QtQuick
import Velto.Design

// A small dot with a ring that keeps pulsing out: something is live.
// The ring spreads beyond the 8 px dot without taking room; with reduce
// motion the dot stands alone. The pulse runs only while the dot can be
// seen: a hidden dot (or one in a minimised or hidden window) would still
// make the window draw every frame.
//
// Given a `beat` (a value its owner already changes on a tick of its own,
// such as a recording's clock), the ring moves one step per change instead
// of every frame, so the window draws only when the tick draws anyway.
Item {
    id: root
    property color color: Theme.primary
    /// Changes on the owner's tick; undefined for a free-running pulse.
    property var beat: undefined
    /// Steps of one pulse when driven by `beat`.
    property int beatsPerPulse: 2
    /// Whether the pulse may move: the dot can be seen and motion is allowed.
    readonly property bool pulsing: root.visible && root.Window.visibility !== Window.Minimized
                                    && root.Window.visibility !== Window.Hidden && !Theme.reduceMotion
    property int step: 0

    implicitWidth: 8
    implicitHeight: 8

    onBeatChanged: if (pulsing) step = (step + 1) % Math.max(1, beatsPerPulse)
    // A pulse stopped halfway leaves no ring behind.
    onPulsingChanged: if (!pulsing) { step = 0; ring.scale = 1; ring.opacity = 1 }
    onStepChanged: {
        if (root.beat === undefined)
            return
        const spread = 1 - Math.pow(1 - step / Math.max(1, beatsPerPulse), 3)
        ring.scale = 1 + 1.6 * spread
        ring.opacity = 1 - spread
    }

    Rectangle {
        id: ring
        visible: !Theme.reduceMotion
        anchors.fill: parent
        radius: width / 2
        color: Theme.alpha(root.color, 0.4)
    }
    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: root.color
    }

    ParallelAnimation {
        objectName: "liveDotPulse"
        running: root.pulsing && root.beat === undefined
        loops: Animation.Infinite
        onRunningChanged: if (!running) { ring.scale = 1; ring.opacity = 1 }
        NumberAnimation { target: ring; property: "scale"; from: 1; to: 2.6; duration: 1500; easing: Theme.easeOut }
        NumberAnimation { target: ring; property: "opacity"; from: 1; to: 0; duration: 1500; easing: Theme.easeOut }
    }
}
