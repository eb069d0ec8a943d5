import QtQuick
import Velto.Design
import Velto.Notes

// One decision: a check mark, the decision and its context, the moment
// chip. Rows after the first sit under a hairline.
Item {
    id: root
    property string text: ""
    property string context: ""
    property var startMs
    property bool first: false
    property var currentMs
    signal play(int ms)

    readonly property bool current: currentRow.current
    readonly property bool hovering: hover.hovered
    readonly property bool hasContext: NoteRows.hasText(root.context)
    readonly property real topSpace: first ? 0 : 11

    implicitWidth: 480
    implicitHeight: topSpace + Math.max(texts.implicitHeight, chip.height, 18) + 11

    Hairline {
        objectName: "rowLine"
        visible: !root.first
        width: root.width
    }
    Item {
        x: 0
        y: root.topSpace + 2
        width: 16
        height: 14
        SymbolImage {
            anchors.centerIn: parent
            symbol: "checkmark"
            size: 10.5
            color: Theme.primary
        }
    }
    Column {
        id: texts
        x: 26
        y: root.topSpace
        width: Math.max(0, root.width - x - (chip.visible ? chip.width + 10 : 0))
        spacing: 3
        Text {
            objectName: "decisionText"
            width: parent.width
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: root.text
            color: Theme.text
            font: Theme.font(13.5, Font.DemiBold)
            lineHeightMode: Text.FixedHeight
            lineHeight: Math.ceil(textMetrics.lineSpacing + 3)
            FontMetrics { id: textMetrics; font: Theme.font(13.5, Font.DemiBold) }
        }
        Text {
            objectName: "decisionContext"
            visible: root.hasContext
            width: parent.width
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: root.context
            color: Theme.alpha(Theme.text, 0.68)
            font: Theme.font(12.5)
            lineHeightMode: Text.FixedHeight
            lineHeight: Math.ceil(contextMetrics.lineSpacing + 3)
            FontMetrics { id: contextMetrics; font: Theme.font(12.5) }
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
