pragma ComponentBehavior: Bound

import QtQuick
import Velto.Notes

// The decisions section: its label and one row per decision.
Column {
    id: root
    property string title: "Decisions"
    /// [{text, context, startMs, first}] (NotesBody::decisionRows).
    property var rows: []
    property var currentMs
    signal play(int ms)
    spacing: 0

    SectionLabel { title: root.title }
    Repeater {
        model: root.rows
        delegate: DecisionRow {
            id: decision
            required property var modelData
            width: root.width
            text: decision.modelData.text
            context: decision.modelData.context
            startMs: decision.modelData.startMs
            first: decision.modelData.first
            currentMs: root.currentMs
            onPlay: ms => root.play(ms)
        }
    }
}
