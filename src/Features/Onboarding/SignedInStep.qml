import QtQuick
import Velto.Design

// Welcome back: who is signed in, and on with the first run.
Item {
    id: root
    property var user: ({})
    signal next()
    signal useAnotherAccount()

    Column {
        anchors.centerIn: parent
        width: Math.min(460, root.width - 80)
        spacing: 26
        GlowingMark { anchors.horizontalCenter: parent.horizontalCenter; size: 52 }
        StepTitle {
            width: parent.width
            title: "Welcome, " + (root.user.firstName || "there")
            subtitle: "Signed in as " + (root.user.email || "") + "."
        }
        Column {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 10
            VeltoButton {
                objectName: "signedInContinue"
                anchors.horizontalCenter: parent.horizontalCenter
                variant: ButtonLook.Primary
                text: "Continue"
                onClicked: root.next()
            }
            VeltoButton {
                objectName: "useAnotherAccount"
                anchors.horizontalCenter: parent.horizontalCenter
                variant: ButtonLook.Ghost
                size: ButtonLook.Small
                text: "Use another account"
                onClicked: root.useAnotherAccount()
            }
        }
    }
    Shortcut { sequences: ["Return", "Enter"]; enabled: root.visible; onActivated: root.next() }
}
