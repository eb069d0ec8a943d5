import QtQuick
import Velto.Onboarding

// The one-minute test recording, wired to the step that runs it.
TestNoteContent {
    id: root
    /// The step (TestNoteStep), made by the flow; null draws the first screen.
    property TestNoteModel step: null

    view: step ? step.view : "recording"
    title: step ? step.title : "Talk for a minute"
    subtitle: step ? step.subtitle : ""
    clock: step ? step.clock : "00:00"
    progress: step ? step.progress : 0
    live: step ? step.live : false
    words: step ? step.words : ""
    placeholder: step ? step.placeholder : "The microphone is coming on."
    stopEnabled: step ? step.stopEnabled : false
    showsLadder: step ? step.showsLadder : false
    ladderLabels: step ? step.ladderLabels : []
    ladderStep: step ? step.ladderStep : -1
    footNote: step ? step.footNote : ""
    cardTitle: step ? step.cardTitle : ""
    cardLine: step ? step.cardLine : ""
    returnAction: step ? step.returnAction : ""

    onStop: if (step) step.stop()
    onLater: if (step) step.later()
    onDone: if (step) step.done()
    onAgain: if (step) step.again()
    onSkip: if (step) step.skip()
}
