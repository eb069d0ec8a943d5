import QtQuick
import Velto.Design
import Velto.Notes

// A summary in its shape, drawn plainly: the shape's name, then each section
// as its title and blocks. The sections keyed "action_items" and
// "decisions" are drawn by the page's own builders (`actions`, `decisions`),
// each given the section's title.
Item {
    id: root
    /// [{key, title, format, empty, blocks: [{kind, text, speaker, startMs,
    /// columns, rows, rowStarts}]}] (NotesBody::shapeSections).
    property var sections: []
    property string shapeName: ""
    property bool streaming: false
    property var currentMs: undefined
    /// Builders of the note's own sections; the built item gets `title`.
    property Component actions: null
    property Component decisions: null
    signal play(int ms)
    /// The copy action: the page puts the summary on the clipboard.
    signal copy()

    implicitHeight: column.implicitHeight

    Column {
        id: column
        width: root.width
        spacing: 22

        Row {
            spacing: 8
            Text {
                objectName: "shapeName"
                text: root.shapeName
                textFormat: Text.PlainText
                font: Theme.vtCaption
                color: Theme.secondary
            }
            Text {
                objectName: "shapeCopy"
                visible: !root.streaming
                text: "Copy"
                textFormat: Text.PlainText
                font: Theme.vtCaption
                color: Theme.secondary
                TapHandler { onTapped: root.copy() }
                HoverHandler { cursorShape: Qt.PointingHandCursor }
            }
            Text {
                visible: root.streaming
                text: "Writing\u2026"
                textFormat: Text.PlainText
                font: Theme.vtCaption
                color: Theme.tertiary
            }
        }

        Repeater {
            model: root.sections
            delegate: Loader {
                id: part
                required property var modelData
                readonly property string key: modelData.key
                width: column.width
                sourceComponent: key === "action_items" ? root.actions
                                : key === "decisions" ? root.decisions : blocksPart
                onLoaded: {
                    item.width = Qt.binding(() => part.width)
                    if (key === "action_items" || key === "decisions")
                        item.title = modelData.title
                    else
                        item.section = modelData
                }
            }
        }
    }

    Component {
        id: blocksPart
        Column {
            property var section: ({})
            spacing: 6
            Text {
                width: parent.width
                text: parent.section.title || ""
                textFormat: Text.PlainText
                font: Theme.vtLabel
                color: Theme.tertiary
            }
            Repeater {
                model: parent.section.blocks || []
                delegate: Item {
                    id: block
                    required property var modelData
                    width: parent ? parent.width : 0
                    implicitHeight: Math.max(words.implicitHeight, chip.implicitHeight) + 6
                    HoverHandler { id: blockHover }
                    Text {
                        id: words
                        y: 3
                        width: block.width - (chip.implicitWidth > 0 ? chip.implicitWidth + 12 : 0)
                        text: (block.modelData.kind === "bullet" ? "\u2022  " : "")
                              + (block.modelData.kind === "table"
                                 ? block.modelData.rows.map(r => r.join("  \u00B7  ")).join("\n")
                                 : block.modelData.text)
                              + (block.modelData.kind === "quote" && block.modelData.speaker
                                 ? "  \u2014 " + block.modelData.speaker : "")
                        textFormat: Text.PlainText
                        font: Theme.vtBody
                        color: block.modelData.kind === "quote" ? Theme.secondary : Theme.text
                        wrapMode: Text.Wrap
                    }
                    MomentChip {
                        id: chip
                        x: block.width - implicitWidth
                        y: 3
                        ms: block.modelData.startMs
                        shown: blockHover.hovered
                        current: currentRow.current
                        onPlay: ms => root.play(ms)
                    }
                    // Re-read four times a second: a signal only when it flips.
                    CurrentRow {
                        id: currentRow
                        startMs: block.modelData.startMs
                        currentMs: root.currentMs
                    }
                }
            }
        }
    }
}
