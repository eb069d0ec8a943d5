import QtQuick
import Velto.Design

// One watched service: its tile and name on a faint capsule.
Rectangle {
    id: root
    property string name: ""
    property string tile: "mic"

    implicitWidth: row.implicitWidth + 20
    implicitHeight: row.implicitHeight + 10
    radius: height / 2
    color: Qt.rgba(1, 1, 1, 0.08)

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        PlatformTile {
            anchors.verticalCenter: parent.verticalCenter
            platform: root.tile
            size: 16
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            text: root.name
            font: Theme.vtCaption
            color: Theme.secondary
        }
    }
}
