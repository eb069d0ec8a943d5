import QtQuick
import Velto.Design

// A small capsule with a short text, lit with the accent or quiet.
Item {
    id: root
    property string text: ""
    property bool lit: false

    implicitWidth: label.implicitWidth + 18
    implicitHeight: 22

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Looks.chipFill(root.lit)
        border.width: 1
        border.color: Looks.chipBorder(root.lit)
    }
    Text {
        id: label
        anchors.centerIn: parent
        textFormat: Text.PlainText
        text: root.text
        font: Theme.vtCaption
        color: Looks.chipText(root.lit)
    }
}
