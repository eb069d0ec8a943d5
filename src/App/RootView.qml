import QtQuick
import Velto.Design
import Velto.App
import Velto.Shell
import Velto.Onboarding

// What the window shows: a spinner while a known computer restores its
// session (why it can't yet, while the check is retried), the first-run
// flow, or the shell for the signed-in user.
Item {
    id: root
    property var app: null

    readonly property RootViewModel model: RootViewModel {
        objectName: "rootViewModel"
        app: root.app
    }

    Spinner {
        anchors.centerIn: parent
        visible: root.model.spins
        size: 22
        color: Theme.secondary
    }
    Column {
        anchors.centerIn: parent
        width: Math.min(420, root.width - 64)
        visible: root.model.progressLine !== ""
        spacing: 14
        VeltoMark { anchors.horizontalCenter: parent.horizontalCenter; size: 32; color: Theme.secondary }
        Text {
            textFormat: Text.PlainText
            objectName: "progressLine"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: root.model.progressLine
            font: Theme.vtBody
            color: Theme.secondary
        }
    }

    Loader {
        anchors.fill: parent
        active: root.model.showsOnboarding
        sourceComponent: OnboardingFlow {
            flow: root.model.flow
            error: root.model.sessionError
            waitingLine: root.model.waitingLine
            signInAddress: root.model.signInAddress
            addressCopied: root.model.addressCopied
            onCopyAddress: root.model.copySignInAddress()
            onSignIn: root.model.signIn(false)
            onCancelSignIn: root.model.cancelSignIn()
        }
    }

    Loader {
        anchors.fill: parent
        active: root.model.showsShell
        sourceComponent: AppShell {
            app: root.app
            userName: root.model.userName
            userEmail: root.model.userEmail
            userInitials: root.model.userInitials
        }
    }
}
