import QtQuick
import Velto.Notes

// The decisions section: its label and one row per decision.
Column {
    id: root
    property string title: "Decisions"
    /// [{text, context, startMs, first}] (NotesBody::decisionRows).
    property var rows: []
    property QtObject page: null
    spacing: 0

    SectionLabel { title: root.title }
    Repeater {
        model: root.rows
        delegate: DecisionRow {
            required property var modelData
            width: root.width
            text: modelData.text
            context: modelData.context
            startMs: modelData.startMs
            first: modelData.first
            currentMs: root.page ? root.page.currentMs : undefined
            onPlay: ms => root.page.play(ms)
        }
    }
}
