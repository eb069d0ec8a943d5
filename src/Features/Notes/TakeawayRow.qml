import QtQuick
import Velto.Design
import Velto.Notes

// One key takeaway: a lead (semibold when the line splits) over the rest,
// with the moment chip at the trailing edge. Rows after the first sit
// under a hairline.
Item {
    id: root
    property string text: ""
    /// Milliseconds, or undefined.
    property var startMs
    property bool first: false
    /// The playback position while the player holds this note, else undefined.
    property var currentMs
    signal play(int ms)

    readonly property var look: NoteRows.takeaway(root.text)
    readonly property bool current: currentRow.current
    readonly property bool hovering: hover.hovered
    readonly property real topSpace: first ? 0 : 12

    implicitWidth: 480
    implicitHeight: topSpace + Math.max(texts.implicitHeight, chip.height) + 12

    Hairline {
        objectName: "rowLine"
        visible: !root.first
        width: root.width
    }
    Column {
        id: texts
        y: root.topSpace
        width: Math.max(0, root.width - (chip.visible ? chip.width + 12 : 0))
        spacing: 3
        Text {
            objectName: "takeawayLead"
            width: parent.width
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: root.look.lead
            color: Theme.alpha(Theme.text, root.look.leadOpacity)
            font: Theme.font(13.5, root.look.leadWeight)
            lineHeightMode: Text.FixedHeight
            lineHeight: Math.ceil(leadMetrics.lineSpacing + 3)
            FontMetrics { id: leadMetrics; font: Theme.font(13.5, root.look.leadWeight) }
        }
        Text {
            objectName: "takeawayRest"
            visible: root.look.split
            width: parent.width
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: root.look.rest
            color: Theme.alpha(Theme.text, 0.72)
            font: Theme.vtBody
            lineHeightMode: Text.FixedHeight
            lineHeight: Math.ceil(restMetrics.lineSpacing + 3)
            FontMetrics { id: restMetrics; font: Theme.vtBody }
        }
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
        y: root.topSpace
        ms: root.startMs
        shown: root.hovering
        current: root.current
        onPlay: (ms) => root.play(ms)
    }
    HoverHandler { id: hover }
}
