import QtQuick
import Velto.Design

// A key's name drawn as a key.
Item {
    id: root
    property string text: ""

    implicitWidth: label.implicitWidth + 16
    implicitHeight: 22

    Rectangle {
        anchors.fill: parent
        radius: 6
        color: Theme.fill
    }
    Text {
        id: label
        textFormat: Text.PlainText
        anchors.centerIn: parent
        text: root.text
        font: Theme.vtMono
        color: Theme.secondary
    }
}
