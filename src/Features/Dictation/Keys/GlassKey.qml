import QtQuick
import Velto.Design
import Velto.Dictation.Keys

// A keycap that shows a dictation key; the legend sits low on the cap.
Item {
    id: root

    // A key's stored name; "rightOption" is right Alt.
    property string keyName: "rightOption"
    /// The legend as decided by the view's model; empty: the chosen key's own.
    property string legendText: ""
    property bool held: false
    property bool recording: false
    property bool compact: false

    readonly property color primary: Theme.primary
    readonly property real corner: compact ? 10 : 12

    // Wide enough for the longest key names ("Right Super").
    implicitWidth: Math.max(compact ? 76 : 96,
                            legend.implicitWidth + 2 * (compact ? 10 : 12) + 6)
    implicitHeight: compact ? 50 : 64
    scale: held ? 0.97 : 1

    Behavior on scale {
        SpringAnimation { spring: 6; damping: 0.85; epsilon: 0.001 }
    }

    Rectangle {
        anchors.fill: parent
        radius: root.corner
        color: root.held ? Qt.rgba(root.primary.r, root.primary.g, root.primary.b, 0.45) : Qt.rgba(1, 1, 1, 0.08)
        border.width: root.recording ? 1.5 : 1
        border.color: root.recording ? Qt.rgba(root.primary.r, root.primary.g, root.primary.b, 0.7) : Qt.rgba(1, 1, 1, 0.12)
        Behavior on color { ColorAnimation { duration: 150 } }
    }

    Row {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: root.compact ? 10 : 12

        Text {
            id: legend
            textFormat: Text.PlainText
            text: root.legendText !== "" ? root.legendText : KeyCaps.legend(root.keyName, root.recording)
            font.pixelSize: root.compact ? 12 : 13
            font.weight: Font.Medium
            color: root.held ? Theme.text : Theme.secondary
        }
    }
}
