import QtQuick
import Velto.Design
import Velto.Dictation.HUD

// The words and the line under them. Live words wider than their room keep
// the newest in view: aligned right, the oldest fading out at the left edge;
// a settled sentence wraps instead, read from its start.
Column {
    id: root

    property IslandModel model: null
    readonly property bool ready: model !== null
    readonly property bool overflows: ready && model.textOverflows
    readonly property bool wraps: ready && model.textWraps

    width: ready ? model.textWidth : 0
    spacing: 2

    Item {
        width: root.width
        height: main.implicitHeight
        clip: true

        Text {
            id: main
            textFormat: Text.PlainText
            objectName: "islandText"
            x: root.overflows ? parent.width - implicitWidth : 0
            width: root.wraps ? parent.width : implicitWidth
            text: root.ready ? root.model.text : ""
            wrapMode: root.wraps ? Text.WordWrap : Text.NoWrap
            maximumLineCount: root.ready ? root.model.textLines : 1
            elide: root.wraps ? Text.ElideRight : Text.ElideNone
            font: Theme.font(12.5, Font.Medium)
            color: Qt.rgba(1, 1, 1, root.ready ? root.model.textOpacity : 0.8)
        }
        // The fade over the oldest words, in the island's black.
        Rectangle {
            visible: root.overflows
            width: 24
            height: parent.height
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: "black" }
                GradientStop { position: 1; color: "transparent" }
            }
        }
    }
    Text {
        textFormat: Text.PlainText
        width: root.width
        visible: root.ready && root.model.hasDetail
        text: root.ready ? root.model.detail : ""
        elide: Text.ElideRight
        maximumLineCount: 1
        font: Theme.font(11, Font.Normal)
        color: Qt.rgba(1, 1, 1, 0.5)
    }
}
