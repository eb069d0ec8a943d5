pragma ComponentBehavior: Bound
import QtQuick
import Velto.Capture
import Velto.Design

// A row of level bars, 2 points wide and 2 apart, centred in `meterHeight`.
// The bars jump to each level the recording's tick reports (ten a second):
// easing between ticks would redraw the window on every frame.
Item {
    id: root
    property real level: 0
    property int count: 18
    property real meterHeight: 14
    property bool quiet: false

    implicitWidth: Math.max(0, count * 4 - 2)
    implicitHeight: meterHeight

    LevelBars {
        id: bars
        level: root.level
        count: root.count
        height: root.meterHeight
        quiet: root.quiet
    }

    Row {
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        Repeater {
            model: bars.count
            Rectangle {
                required property int index
                anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                width: 2
                radius: 1
                height: bars.heights[index] !== undefined ? bars.heights[index] : 2
                color: bars.active ? Theme.primary : Qt.rgba(1, 1, 1, 0.22)
            }
        }
    }
}
