import QtQuick
import Velto.Design

// One installation step: a ring (with a dot while current, filled with a
// tick once done) and its label.
Row {
    id: root
    property string label: ""
    /// 0 pending, 1 current, 2 done.
    property int state: 0

    spacing: 9

    Item {
        anchors.verticalCenter: parent.verticalCenter
        width: 14
        height: 14

        Rectangle {
            anchors.fill: parent
            radius: 7
            color: root.state === 2 ? Theme.primary : "transparent"
            border.width: 1.5
            border.color: root.state === 0 ? Qt.rgba(1, 1, 1, 0.2) : Theme.primary
        }
        Rectangle {
            anchors.centerIn: parent
            width: 6
            height: 6
            radius: 3
            color: Theme.primary
            visible: root.state === 1
        }
        Text {
            anchors.centerIn: parent
            text: "\u2713"
            color: "white"
            font.pixelSize: 8
            font.bold: true
            visible: root.state === 2
        }
    }
    Text {
        objectName: "stepLabel"
        anchors.verticalCenter: parent.verticalCenter
        text: root.label
        font.pixelSize: 12.5
        color: root.state === 1 ? Theme.text : root.state === 2 ? Theme.secondary : Theme.tertiary
    }
}
