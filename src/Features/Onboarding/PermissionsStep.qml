import QtQuick
import Velto.Design

// What Velto will ask this computer for; each is allowed from its own screen.
Item {
    id: root
    signal next()

    Column {
        anchors.centerIn: parent
        width: Math.min(460, root.width - 80)
        spacing: 26
        StepTitle {
            width: parent.width
            title: "Permissions"
            subtitle: "Velto uses the microphone, the sound this computer plays, and Accessibility to read and type in other apps."
        }
        VeltoButton {
            objectName: "permissionsContinue"
            anchors.horizontalCenter: parent.horizontalCenter
            variant: ButtonLook.Primary
            text: "Continue"
            onClicked: root.next()
        }
    }
}
