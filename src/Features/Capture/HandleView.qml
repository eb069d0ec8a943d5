import QtQuick
import Velto.Capture
import Velto.Design

// The edge panel's content: the folded tab or the live-words column. A new
// column is made at each unfolding, so it starts empty and following.
Item {
    id: root
    property HandleModel model: null
    readonly property bool unfolded: model ? model.unfolded : false

    Loader {
        id: content
        anchors.fill: parent
    }
    // Each view is given the model as it is made; another model makes it anew.
    function show() {
        if (root.unfolded)
            content.setSource("ColumnView.qml", {host: root.model})
        else
            content.setSource("HandleTab.qml", {model: root.model})
    }
    onUnfoldedChanged: show()
    onModelChanged: show()
    Component.onCompleted: show()
}
