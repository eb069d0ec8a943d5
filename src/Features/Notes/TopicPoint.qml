import QtQuick
import Velto.Design
import Velto.Notes

// One point of a topic: a dot, the words and the moment chip.
Item {
    id: root
    property string text: ""
    /// Milliseconds, or undefined.
    property var startMs
    property var currentMs
    signal play(int ms)

    readonly property bool current: currentRow.current
    readonly property bool hovering: hover.hovered

    implicitWidth: 480
    implicitHeight: Math.max(words.implicitHeight, chip.height)

    Rectangle {
        x: 0
        y: 7
        width: 4
        height: 4
        radius: 2
        color: Theme.primary
    }
    Text {
        id: words
        objectName: "pointText"
        x: 14
        width: Math.max(0, root.width - x - (chip.visible ? chip.width + 10 : 0))
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        text: root.text
        color: Theme.alpha(Theme.text, 0.85)
        font: Theme.vtBody
        lineHeightMode: Text.FixedHeight
        lineHeight: Math.ceil(metrics.lineSpacing + 3)
        FontMetrics { id: metrics; font: Theme.vtBody }
    }
    // Re-read four times a second: one write, a signal only when it flips.
    CurrentRow {
        id: currentRow
        startMs: root.startMs
        currentMs: root.currentMs
    }
    MomentChip {
        id: chip
        x: root.width - width
        ms: root.startMs
        shown: root.hovering
        current: root.current
        onPlay: (ms) => root.play(ms)
    }
    HoverHandler { id: hover }
}
