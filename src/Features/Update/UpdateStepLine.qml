import QtQuick
import Velto.Design

// One installation step: a ring (with a dot while current, filled with a
// tick once done) and its label.
Row {
    id: root
    property string label: ""
    /// 0 pending, 1 current, 2 done.
    property int stepState: 0

    spacing: 9

    Item {
        anchors.verticalCenter: parent.verticalCenter
        width: 14
        height: 14

        Rectangle {
            anchors.fill: parent
            radius: 7
            color: root.stepState === 2 ? Theme.primary : "transparent"
            border.width: 1.5
            border.color: root.stepState === 0 ? Qt.rgba(1, 1, 1, 0.2) : Theme.primary
        }
        Rectangle {
            anchors.centerIn: parent
            width: 6
            height: 6
            radius: 3
            color: Theme.primary
            visible: root.stepState === 1
        }
        Text {
            textFormat: Text.PlainText
            anchors.centerIn: parent
            text: "\u2713"
            color: "white"
            font.pixelSize: 8
            font.bold: true
            visible: root.stepState === 2
        }
    }
    Text {
        textFormat: Text.PlainText
        objectName: "stepLabel"
        anchors.verticalCenter: parent.verticalCenter
        text: root.label
        font.pointSize: 12.5 * 0.75 // points at 96 dpi
        color: root.stepState === 1 ? Theme.text : root.stepState === 2 ? Theme.secondary : Theme.tertiary
    }
}
