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
            width: root.width
            kit: root.kit
            kind: model.kind
            level: model.level
            text: model.text
            language: model.language
            items: model.items
            header: model.header
            rows: model.rows
            columns: model.columns
            known: root.known
            focusNumber: root.focusNumber
            onCite: n => root.cite(n)
        }
    }
}
