import QtQuick
import Velto.Design

// The palette's keycap: its text 5 px in from each side, at a fixed height.
Rectangle {
    id: root
    property string text: ""
    property real capHeight: 20
    property real textSize: 10.5

    implicitWidth: label.implicitWidth + 10
    implicitHeight: capHeight
    radius: 5
    color: Theme.fill
    border.color: Theme.hairline
    border.width: 1

    Text {
        id: label
        anchors.centerIn: parent
        textFormat: Text.PlainText
        text: root.text
        font: Theme.font(root.textSize, Font.Medium, true)
        color: Theme.secondary
    }
}
