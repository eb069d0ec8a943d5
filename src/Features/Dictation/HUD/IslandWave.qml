pragma ComponentBehavior: Bound
import QtQuick
import Velto.Dictation.HUD

// The level bars, newest on the right, redrawn at most 30 times a second;
// the bars roll at their own pace in the model. Flat while armed.
Item {
    id: root

    property IslandModel model: null
    readonly property bool quiet: model === null || model.waveQuiet
    readonly property int count: 14
    property var levels: []

    FrameAnimation {
        property real since: 1
        running: root.visible && root.model !== null
        onTriggered: {
            since += frameTime
            if (since < 1 / 30)
                return
            since = 0
            root.levels = root.model.advanceLevels()
        }
    }

    Repeater {
        model: root.count
        delegate: Rectangle {
            required property int index
            readonly property real level: root.levels.length > index ? root.levels[index] : 0
            width: 2
            height: root.quiet ? 1.5 : Math.max((root.height - 3) * Math.min(Math.max(level, 0), 1), 1.5)
            x: index * ((root.width - 2 * root.count) / (root.count - 1) + 2)
            y: (root.height - height) / 2
            radius: 1
            color: Qt.rgba(1, 1, 1, (index * 0.7 / root.count + 0.3) * 0.88)
        }
    }
}
