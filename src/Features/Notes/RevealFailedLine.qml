import QtQuick
import Velto.Design
import Velto.NotesPage

// Says that no file manager could show a recording and offers its folder's
// path instead; the host decides when and what it says.
Item {
    id: root
    property NotesPageHost host: null
    readonly property string message: host ? host.revealFailure : ""

    visible: message !== ""
    implicitWidth: visible ? capsule.width : 0
    implicitHeight: visible ? capsule.height + 16 : 0

    Rectangle {
        id: capsule
        anchors.horizontalCenter: parent.horizontalCenter
        width: row.implicitWidth + 28
        height: row.implicitHeight + 16
        radius: height / 2
        color: Theme.dialogFill
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.14)

        Row {
            id: row
            x: 14
            y: 8
            spacing: 10
            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, 420)
                text: root.message
                textFormat: Text.PlainText
                font: Theme.vtCaption
                color: Theme.text
                wrapMode: Text.Wrap
            }
            VeltoButton {
                objectName: "copyRevealFolder"
                anchors.verticalCenter: parent.verticalCenter
                text: "Copy path"
                variant: ButtonLook.Secondary
                size: ButtonLook.Small
                onClicked: if (root.host) root.host.copyRevealFolder()
            }
            VeltoButton {
                anchors.verticalCenter: parent.verticalCenter
                text: "Close"
                variant: ButtonLook.Ghost
                size: ButtonLook.Small
                onClicked: if (root.host) root.host.dismissRevealFailure()
            }
        }
    }
}
