import QtQuick
import Velto.Design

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
                delegate: Row {
                    id: block
                    required property var modelData
                    width: parent ? parent.width : 0
                    spacing: 8
                    readonly property bool timed: modelData.startMs !== undefined
                    Text {
                        id: words
                        width: block.width - (chip.visible ? chip.width + 8 : 0)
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
                    Text {
                        id: chip
                        visible: block.timed
                        text: block.timed ? Math.floor(block.modelData.startMs / 60000) + ":"
                                            + String(Math.floor(block.modelData.startMs / 1000) % 60).padStart(2, "0")
                                          : ""
                        textFormat: Text.PlainText
                        font: Theme.vtCaption
                        color: root.currentMs === block.modelData.startMs ? Theme.primary : Theme.tertiary
                        TapHandler { onTapped: root.play(block.modelData.startMs) }
                    }
                }
            }
        }
    }
}
