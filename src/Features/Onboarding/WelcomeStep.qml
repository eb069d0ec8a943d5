import QtQuick
import QtQuick.Layouts
import Velto.Design

// Signed out: sign in (or up) through the browser.
Item {
    id: root
    property string error: ""
    signal signIn()

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(420, root.width - 64)
        spacing: 16
        GlowingMark { Layout.alignment: Qt.AlignHCenter; size: 52 }
        StepTitle {
            Layout.fillWidth: true
            title: "Welcome to Velto"
            subtitle: "Sign in to record your calls and dictate anywhere."
        }
        Text {
            textFormat: Text.PlainText
            visible: root.error !== ""
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: root.error
            font: Theme.vtBody
            color: Theme.secondary
        }
        VeltoButton {
            objectName: "onboardingPrimary"
            Layout.alignment: Qt.AlignHCenter
            variant: ButtonLook.Primary
            size: ButtonLook.Large
            text: "Sign in with your browser"
            onClicked: root.signIn()
        }
    }
}
