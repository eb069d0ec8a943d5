import QtQuick
import Velto.Design

// The edge panel's content: the folded tab or the live-words column. A new
// column is made at each unfolding, so it starts empty and following.
Item {
    id: root
    property QtObject model: null
    readonly property bool unfolded: model ? model.unfolded : false

    Loader {
        anchors.fill: parent
        sourceComponent: root.unfolded ? column : tab
    }
    Component {
        id: tab
        HandleTab { model: root.model }
    }
    Component {
        id: column
        ColumnView { host: root.model }
    }
}
