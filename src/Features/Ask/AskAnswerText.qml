pragma ComponentBehavior: Bound
import QtQuick
import Velto.Design
import Velto.Ask

// Answer text: revealed as it streams, drawn block by block. Only the blocks
// that changed are restyled on each step.
Column {
    id: root
    property var kit: null
    property string text: ""
    property bool live: false
    property var known: []
    property int focusNumber: -1
    signal cite(int number)

    readonly property alias reveal: reveal
    spacing: 12

    AskReveal {
        id: reveal
        kit: root.kit
        text: root.text
        live: root.live
    }

    Repeater {
        model: reveal.blocks
        AskBlockView {
            id: block
            required property var model
            width: root.width
            kit: root.kit
            kind: block.model.kind
            level: block.model.level
            text: block.model.text
            language: block.model.language
            items: block.model.items
            header: block.model.header
            rows: block.model.rows
            columns: block.model.columns
            known: root.known
            focusNumber: root.focusNumber
            onCite: n => root.cite(n)
        }
    }
}
