import QtQuick
import Velto.Design
import Velto.Notes

// One block of a shaped section: a bullet, a paragraph, a quote or a table
// (ShapeView decides the texts). Rows after the first sit under a hairline
// with 10 px either side; the whole row is the hover area for its time link.
Item {
    id: root
    /// {kind, text, speaker, startMs, first, columns, cells, starts, anchored, span}
    property var block: ({})
    property var currentMs
    signal play(int ms)

    readonly property bool first: !!block.first
    readonly property string kind: block.kind || "bullet"
    readonly property bool hovering: hover.hovered
    readonly property real topSpace: first ? 0 : 10
    readonly property font baseFont: kind === "bullet" ? Theme.vtBody : Theme.font(13.5)

    implicitWidth: 480
    implicitHeight: topSpace + body.height + 10

    HoverHandler { id: hover }

    Hairline {
        objectName: "blockLine"
        visible: !root.first
        width: root.width
    }

    Item {
        id: body
        y: root.topSpace
        width: root.width
        height: root.kind === "table" ? table.implicitHeight : Math.max(words.height, chip.height)

        Rectangle {
            visible: root.kind === "bullet"
            y: 7
            width: 4
            height: 4
            radius: 2
            color: Theme.primary
        }
        Rectangle {
            visible: root.kind === "quote"
            width: 2
            height: words.height
            color: Theme.alpha(Theme.primary, 0.5)
        }
        Column {
            id: words
            visible: root.kind !== "table"
            x: root.kind === "bullet" ? 14 : root.kind === "quote" ? 12 : 0
            width: Math.max(0, body.width - x - (chip.width > 0 ? chip.width + 12 : 0))
            spacing: 4
            Text {
                objectName: "blockText"
                width: parent.width
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: root.block.text || ""
                color: Theme.text
                opacity: root.kind === "paragraph" ? 0.92 : 0.9
                font.family: root.baseFont.family
                font.pointSize: root.baseFont.pointSize
                font.weight: root.baseFont.weight
                font.italic: root.kind === "quote"
                lineHeightMode: Text.FixedHeight
                lineHeight: Math.ceil(metrics.lineSpacing + (root.kind === "bullet" ? 3 : 4))
                FontMetrics { id: metrics; font: root.baseFont }
            }
            Text {
                objectName: "blockSpeaker"
                visible: root.kind === "quote" && (root.block.speaker || "") !== ""
                width: parent.width
                textFormat: Text.PlainText
                text: root.block.speaker || ""
                font: Theme.vtCaption
                color: Theme.tertiary
            }
        }
        MomentChip {
            id: chip
            x: body.width - width
            ms: root.kind !== "table" ? root.block.startMs : undefined
            shown: root.hovering
            current: currentRow.current
            onPlay: ms => root.play(ms)
        }
        CurrentRow {
            id: currentRow
            startMs: root.kind !== "table" ? root.block.startMs : undefined
            currentMs: root.currentMs
        }
        ShapeTable {
            id: table
            visible: root.kind === "table"
            width: body.width
            grid: root.kind === "table" ? root.block.grid || [] : []
            span: root.block.span || 1
            currentMs: root.currentMs
            onPlay: ms => root.play(ms)
        }
    }
}
