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
    /// While waiting for the browser: what to say.
    property string waitingLine: "Finish signing in in your browser."
    /// The sign-in page's address when no browser could open it, else empty.
    property string signInAddress: ""
    property bool addressCopied: false

    signal signIn()
    signal copyAddress()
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
            textFormat: Text.PlainText
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: root.sessionState === 0 ? "Signed in as " + root.userEmail
                : root.sessionState === 3 ? root.waitingLine
                : root.sessionState === 1 ? "Checking your sign-in…"
                : "Sign in to record your calls and dictate anywhere."
            font: Theme.vtBody
            color: Theme.secondary
        }
        // Without a browser: the page's address, to open anywhere.
        Rectangle {
            visible: root.signInAddress !== ""
            Layout.fillWidth: true
            implicitHeight: addressRow.implicitHeight + 16
            radius: 10
            color: Theme.fill
            border.color: Theme.hairline
            RowLayout {
                id: addressRow
                anchors.fill: parent
                anchors.margins: 8
                anchors.leftMargin: 12
                spacing: 8
                TextEdit {
                    objectName: "signInAddress"
                    Layout.fillWidth: true
                    text: root.signInAddress
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.WrapAnywhere
                    font: Theme.vtMono
                    color: Theme.text
                    selectionColor: Theme.alpha(Theme.primary, 0.5)
                }
                VeltoButton {
                    objectName: "copySignInAddress"
                    Layout.alignment: Qt.AlignVCenter
                    variant: ButtonLook.Secondary
                    size: ButtonLook.Small
                    text: root.addressCopied ? "Copied" : "Copy"
                    onClicked: root.copyAddress()
                }
            }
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
