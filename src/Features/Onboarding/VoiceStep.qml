import QtQuick
import Velto.Design

// The dictation key, to try before going on.
Item {
    id: root
    property string keyLabel: ""
    signal next()

    Column {
        anchors.centerIn: parent
        width: Math.min(460, root.width - 80)
        spacing: 26
        StepTitle {
            width: parent.width
            title: "Dictate anywhere"
            subtitle: "Hold " + root.keyLabel + " and speak; let go, and Velto types what you said where your cursor is."
        }
        VeltoButton {
            objectName: "voiceContinue"
            anchors.horizontalCenter: parent.horizontalCenter
            variant: ButtonLook.Primary
            text: "Continue"
            onClicked: root.next()
        }
    }
}
