import QtQuick
import Velto.Shell

// The record button over the page panel, following the recording state of
// the app's capture store; its presses go to the app.
RecordButton {
    id: root
    /// The root object (AppModel); without it the idle form shows.
    property var app: null
    readonly property RecordButtonModel model: RecordButtonModel {
        objectName: "recordButtonModel"
        capture: root.app ? root.app.capture : null
    }

    recording: model.recording
    paused: model.paused
    clock: model.clock
    stopping: model.stopping
    text: model.text
    tooltip: model.tooltip
    onStart: if (app) app.startRecording()
    onStop: if (app) app.stopRecording()
}
