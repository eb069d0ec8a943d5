import QtQuick
import Velto.Design

// The last screen: what happens from now on, and the way into Velto.
Item {
    id: root
    property var user: ({})
    property string noteID: ""
    property bool notePending: false
    property string keyLabel: ""
    signal finish()

    Column {
        anchors.centerIn: parent
        width: Math.min(460, root.width - 80)
        spacing: 26
        GlowingMark { anchors.horizontalCenter: parent.horizontalCenter; size: 52 }
        StepTitle {
            width: parent.width
            title: "You're all set"
            subtitle: "Hold " + root.keyLabel + " to dictate anywhere. When a call starts, Velto asks once, then writes the note."
        }
        FootNote {
            objectName: "notePending"
            width: parent.width
            visible: root.notePending
            note: "Your first note is still being written. Velto tells you when it's ready."
        }
        VeltoButton {
            objectName: "readyFinish"
            anchors.horizontalCenter: parent.horizontalCenter
            variant: ButtonLook.Primary
            text: root.noteID !== "" ? "Open my first note" : "Open Velto"
            onClicked: root.finish()
        }
    }
    Shortcut { sequences: ["Return", "Enter"]; enabled: root.visible; onActivated: root.finish() }
}
