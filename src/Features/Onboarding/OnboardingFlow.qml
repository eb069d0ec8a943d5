import QtQuick
import Velto.Design
import Velto.Onboarding

// Its components reach the page's ids from a Loader; Qt 6.4 refuses to load
// bound components through a Loader, so they stay unbound and the linter
// is told their outer ids resolve.
// qmllint disable unqualified

// The first run: one screen for the session and the flow's step, the
// progress dots below while signed in. The flow model decides everything;
// the screens only call it.
Item {
    id: root
    /// The flow model (OnboardingFlow), made by the root view.
    property OnboardingFlowModel flow: null
    /// The browser sign-in's texts, while signed out or waiting.
    property string error: ""
    property string waitingLine: ""
    property string signInAddress: ""
    property bool addressCopied: false

    signal copyAddress()

    objectName: "OnboardingFlow"
    readonly property string key: flow ? flow.key : "restoring"

    Component {
        id: restoring
        Item {
            Spinner { anchors.centerIn: parent; size: 22; color: Theme.secondary }
        }
    }
    Component {
        id: welcome
        WelcomeStep { steps: root.flow.signIn }
    }
    Component {
        id: waiting
        WaitingStep {
            steps: root.flow.signIn
            line: root.waitingLine
            error: root.error
            signInAddress: root.signInAddress
            addressCopied: root.addressCopied
            onCopyAddress: root.copyAddress()
        }
    }
    Component {
        id: welcomeBack
        SignedInStep {
            steps: root.flow.signIn
            onNext: root.flow.next()
        }
    }
    Component {
        id: question
        QuestionStep { step: root.flow.question }
    }
    Component {
        id: permissions
        PermissionsStep { step: root.flow.permissionsStep }
    }
    Component {
        id: voice
        VoiceStep { step: root.flow.voiceStep }
    }
    Component {
        id: firstNote
        FirstNoteStep { step: root.flow.firstNote }
    }
    Component {
        id: test
        TestNoteStep { step: root.flow.testNote }
    }
    Component {
        id: ready
        ReadyStep {
            texts: root.flow.ready
            shortcut: root.flow.shortcut
            onFinish: root.flow.finish()
        }
    }

    Loader {
        id: screen
        objectName: "onboardingScreen"
        anchors.fill: parent
        sourceComponent: {
            switch (root.key) {
            case "restoring": return restoring
            case "welcome": return welcome
            case "waiting": return waiting
            case "welcomeBack": return welcomeBack
            case "role":
            case "source": return question
            case "permissions": return permissions
            case "voice": return voice
            case "firstNote": return firstNote
            case "test": return test
            case "ready": return ready
            }
            return restoring
        }
        // Every change of screen cross-fades with a slight zoom.
        onLoaded: if (!Theme.reduceMotion) appear.restart()
        ParallelAnimation {
            id: appear
            NumberAnimation { target: screen.item; property: "opacity"; from: 0; to: 1; duration: 350; easing.type: Easing.OutCubic }
            NumberAnimation { target: screen.item; property: "scale"; from: 0.985; to: 1; duration: 350; easing.type: Easing.OutCubic }
        }
    }

    ProgressDots {
        objectName: "progressDots"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 22
        visible: root.flow !== null && root.flow.showsDots
        count: root.flow ? root.flow.dotCount : 0
        index: root.flow ? root.flow.dotIndex : 0
        label: root.flow ? root.flow.progressLabel : ""
    }
}
