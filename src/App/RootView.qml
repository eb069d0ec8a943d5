import QtQuick
import Velto.Design
import Velto.App
import Velto.Shell

// What the window shows: a spinner while a known Mac restores its session,
// the first-run flow, or the shell for the signed-in user.
Item {
    id: root
    property var app: null

    readonly property RootViewModel model: RootViewModel {
        objectName: "rootViewModel"
        app: root.app
    }

    Spinner {
        anchors.centerIn: parent
        visible: root.model.showsProgress
        size: 22
        color: Theme.secondary
    }

    Loader {
        anchors.fill: parent
        active: root.model.showsOnboarding
        sourceComponent: OnboardingFlow {
            sessionState: root.model.sessionState
            userEmail: root.model.userEmail
            error: root.model.sessionError
            onSignIn: root.model.signIn(false)
            onCancelSignIn: root.model.cancelSignIn()
            onFinish: noteId => root.model.finish(noteId)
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
