import QtQuick
import QtQuick.Layouts
import Velto.Design

// The first-run flow, until its steps arrive: sign in through the browser,
// then continue into the app.
Item {
    id: root
    /// The session: 0 signed in, 1 restoring, 2 signed out, 3 waiting for the browser.
    property int sessionState: 2
    property string userEmail: ""
    property string error: ""

    signal signIn()
    signal cancelSignIn()
    /// The flow is complete; `noteId` is the note its test recording made, or null.
    signal finish(var noteId)

    objectName: "OnboardingFlow"

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(420, root.width - 64)
        spacing: 16

        VeltoMark { Layout.alignment: Qt.AlignHCenter; size: 48; color: Theme.text }
        Text {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: "Welcome to Velto"
            font: Theme.font(24, Font.Bold)
            color: Theme.text
        }
        Text {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: root.sessionState === 0 ? "Signed in as " + root.userEmail
                : root.sessionState === 3 ? "Finish signing in in your browser."
                : root.sessionState === 1 ? "Checking your sign-in…"
                : "Sign in to record your calls and dictate anywhere."
            font: Theme.vtBody
            color: Theme.secondary
        }
        Text {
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
            enabled: root.sessionState !== 1
            text: root.sessionState === 0 ? "Continue" : root.sessionState === 3 ? "Cancel" : "Sign in with your browser"
            onClicked: {
                if (root.sessionState === 0)
                    root.finish(null)
                else if (root.sessionState === 3)
                    root.cancelSignIn()
                else
                    root.signIn()
            }
        }
    }
}
