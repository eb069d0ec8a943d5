import QtQuick
import Velto.Design

// "Ask about this note" at the bottom of narrow pages; opens the floating
// Ask column and asks its box for the focus.
Rectangle {
    id: root
    property string askKey: ""
    signal clicked()
    height: 44
    radius: 14
    color: Qt.rgba(0, 0, 0, 0.55)
    border.width: 1
    border.color: Qt.rgba(1, 1, 1, 0.1)
    Row {
        x: 14
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10
        VeltoMark { id: mark; size: 16 }
        Text {
            objectName: "askBarPlaceholder"
            // Never under the key hint: cut short when the bar is narrow.
            width: Math.max(0, Math.min(implicitWidth, keyBox.x - 10 - 14 - mark.width - 10))
            elide: Text.ElideRight
            textFormat: Text.PlainText
            text: "Ask about this note"
            font: Theme.vtBody
            color: Theme.secondary
        }
    }
    Rectangle {
        id: keyBox
        objectName: "askBarKey"
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        width: hint.implicitWidth + 12
        height: 20
        radius: 5
        color: Theme.fill
        Text {
            id: hint
            textFormat: Text.PlainText
            anchors.centerIn: parent
            text: root.askKey
            font.pointSize: 7.875 // 10.5 px
            font.family: "monospace"
            color: Theme.secondary
        }
    }
    TapHandler { onTapped: root.clicked() }
}
