import QtQuick
import Velto.Onboarding

// The first-note choice, wired to the step that watches the microphone.
FirstNoteChoice {
    property FirstNoteModel step: null
    micAllowed: step ? step.micAllowed : false
    onAllowMic: if (step) step.allowMic()
    onTest: if (step) step.test()
    onWait: if (step) step.wait()
}
