import QtQuick
import Velto.Design

// A short message in a floating capsule at the bottom of a page. It asks
// the page to clear it after 2.5 s (6 s for errors, which also offer "OK").
Item {
    id: root
    /// The message; null shows nothing.
    property var line: null
    property bool isError: false
    signal clear()

    readonly property bool present: line !== null && line !== undefined

    visible: present
    implicitWidth: present ? capsule.width : 0
    implicitHeight: present ? capsule.height + 16 : 0

    NoticeWait {
        id: wait
        text: root.present ? String(root.line) : ""
        isError: root.isError
        present: root.present
        onClearRequested: root.clear()
    }
    Component.onDestruction: wait.leave()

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
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, 480)
                text: root.present ? String(root.line) : ""
                font: Theme.vtCaption
                color: Theme.text
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            VeltoButton {
                anchors.verticalCenter: parent.verticalCenter
                visible: root.isError
                text: "OK"
                variant: ButtonLook.Ghost
                size: ButtonLook.Small
                onClicked: root.clear()
            }
        }
    }

    // Enters from the bottom edge while fading in.
    states: State {
        name: "shown"
        when: root.present
    }
    transitions: Transition {
        to: "shown"
        ParallelAnimation {
            NumberAnimation { target: capsule; property: "opacity"; from: 0; to: 1; duration: 200 }
            NumberAnimation { target: capsule; property: "y"; from: 16; to: 0; duration: 200; easing.type: Easing.OutCubic }
        }
    }
}
