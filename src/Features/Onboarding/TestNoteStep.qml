import QtQuick
import Velto.Design

// The one-minute test: what to talk about. This version records it from the
// next real call instead, and says so.
Item {
    id: root
    property string prompt: ""
    /// The note made, or null when the test ended without one.
    signal next(var noteId)

    Column {
        anchors.centerIn: parent
        width: Math.min(460, root.width - 80)
        spacing: 26
        StepTitle {
            width: parent.width
            title: "A one-minute test"
            subtitle: root.prompt
        }
        FootNote {
            width: parent.width
            note: "This version of Velto can't record the test here yet. Your first note comes from your next call."
        }
        VeltoButton {
            objectName: "testContinue"
            anchors.horizontalCenter: parent.horizontalCenter
            variant: ButtonLook.Primary
            text: "Continue"
            onClicked: root.next(null)
        }
    }
}
