import QtQuick
import Velto.Design
import Velto.Dictation.Keys
import Velto.ThinkingOrbs
import Velto.Onboarding

// The first try of the dictation key: the key and a way to pick another, the
// orb while the key is held, a box the words land in, and a note on what the
// last try did. The step's model decides every text.
Item {
    id: root
    property VoiceStepModel step: null

    objectName: "voiceStep"
    // Return is the screen's default action wherever the focus is; the
    // step does nothing while "Continue" is held back.
    Shortcut {
        sequences: ["Return", "Enter"]
        onActivated: if (root.step) root.step.proceed()
    }

    Column {
        anchors.centerIn: parent
        width: Math.min(460, root.width - 80)
        spacing: 30

        StepTitle {
            width: parent.width
            title: root.step ? root.step.title : ""
            subtitle: root.step ? root.step.subtitle : ""
        }

        Column {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 12
            GlassKey {
                objectName: "voiceKey"
                anchors.horizontalCenter: parent.horizontalCenter
                keyName: root.step ? root.step.keyName : ""
                legendText: root.step ? root.step.keyLegend : ""
                held: root.step !== null && root.step.held
                recording: root.step !== null && root.step.recording
                compact: false
            }
            VeltoButton {
                objectName: "voiceChangeKey"
                anchors.horizontalCenter: parent.horizontalCenter
                readonly property bool recording: root.step !== null && root.step.recording
                // Where the desktop holds the key, no key picked here would dictate.
                visible: recording || (root.step !== null && root.step.canChangeKey)
                variant: recording ? ButtonLook.Ghost : ButtonLook.Secondary
                size: ButtonLook.Small
                text: recording ? "Cancel" : "Change key"
                onClicked: if (root.step) { if (recording) root.step.cancelKey(); else root.step.changeKey() }
            }
            // A fixed place, so the screen does not move as the orb comes and goes.
            Item {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 28
                height: 28
                ThinkingOrb {
                    objectName: "voiceOrb"
                    anchors.centerIn: parent
                    readonly property bool shown: root.step !== null && root.step.held
                    orbState: OrbCanvas.Listening
                    orbSize: OrbCanvas.Px20
                    theme: OrbCanvas.Dark
                    tint: Theme.primary
                    speed: 1
                    // Draws nothing while hidden.
                    opacity: shown ? 1 : 0
                    paused: !shown
                }
            }
        }

        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 460
            height: 92
            radius: 14
            color: Theme.fill
            border.color: Theme.hairline
            border.width: 1
            NativeTextView {
                objectName: "voiceText"
                anchors.fill: parent
                text: root.step ? root.step.typed : ""
                placeholder: root.step ? root.step.placeholder : ""
                font: Theme.font(18, Font.Medium)
                focusOnAppear: true
                onEdited: text => { if (root.step) root.step.typed = text }
            }
            Text {
                anchors.left: parent.left
                anchors.top: parent.top
                anchors.leftMargin: 15
                anchors.topMargin: 12
                visible: root.step !== null && root.step.typed === ""
                textFormat: Text.PlainText
                text: root.step ? root.step.placeholder : ""
                font: Theme.font(18, Font.Medium)
                color: Theme.tertiary
            }
        }

        Column {
            width: parent.width
            spacing: 14
            VeltoButton {
                objectName: "voiceContinue"
                anchors.horizontalCenter: parent.horizontalCenter
                variant: ButtonLook.Primary
                size: ButtonLook.Medium
                text: "Continue"
                enabled: root.step !== null && !root.step.recording
                onClicked: root.step.proceed()
            }
            FootNote {
                objectName: "voiceFootNote"
                width: parent.width
                note: root.step ? root.step.footnote : ""
            }
        }
    }
}
