import QtQuick
import Velto.Design

// The command palette over the shell, until its search arrives: a card
// that Escape or a click outside closes.
Item {
    id: root
    property var app: null
    signal close()

    objectName: "CommandPalette"
    focus: visible
    Keys.onEscapePressed: root.close()

    MouseArea {
        anchors.fill: parent
        onClicked: root.close()
    }
    Rectangle {
        anchors.horizontalCenter: parent.horizontalCenter
        y: Math.round(parent.height * 0.18)
        width: Math.min(620, parent.width - 80)
        height: 120
        radius: 16
        color: Theme.dialogFill
        border.color: Theme.hairline
        MouseArea { anchors.fill: parent }
        Text {
            anchors.centerIn: parent
            text: "Search and commands are on their way."
            font: Theme.vtBody
            color: Theme.secondary
        }
    }
}
