import QtQuick
import Velto.Design

// A note's processing state as a small pill; a ready note shows none.
Item {
    id: root
    /// The note status by its raw name ("uploading", "ready", "failed", ...).
    property string status: "unknown"
    readonly property string label: Looks.statusChipText(status)
    readonly property bool failed: status === "failed"

    visible: label !== ""
    implicitWidth: visible ? row.implicitWidth + 16 : 0
    implicitHeight: visible ? 20 : 0

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Theme.fill
        border.width: 1
        border.color: root.failed ? Qt.rgba(1, 1, 1, 0.28) : Theme.hairline
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        Text {
            anchors.verticalCenter: parent.verticalCenter
            visible: root.failed
            text: "!"
            font: Theme.font(11, Font.Bold)
            color: Theme.text
        }
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            visible: !root.failed
            width: 5
            height: 5
            radius: 2.5
            color: Theme.primary
        }
        Text {
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            text: root.label
            font: Theme.vtCaption
            color: Theme.text
        }
    }
}
