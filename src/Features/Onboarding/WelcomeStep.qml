import QtQuick
import Velto.Onboarding

// Signed out: the welcome, as the session's side decides it.
Item {
    id: root
    property SignInStepsModel steps: null
    readonly property var texts: steps ? steps.welcome : ({})

    objectName: "welcomeStep"
    WelcomeContent {
        anchors.fill: parent
        title: root.texts.title || ""
        subtitle: root.texts.subtitle || ""
        primary: root.texts.primary || ""
        primaryIntent: root.texts.primaryIntent || 0
        secondary: root.texts.secondary || ""
        secondaryIntent: root.texts.secondaryIntent || 0
        firstRun: root.texts.firstRun !== false
        error: root.texts.error || ""
        footNote: root.texts.footNote || ""
        onBegin: intent => { if (root.steps) root.steps.begin(intent) }
    }
}
