import QtQuick
import Velto.Shell

// The record button over the page panel, following the recording state of
// the app's capture store; its presses (start, stop) go to whoever places it.
RecordButton {
    id: root
    /// The app's capture store; without it the idle form shows.
    required property CaptureStore capture
    readonly property RecordButtonModel model: RecordButtonModel {
        objectName: "recordButtonModel"
        capture: root.capture
    }

    recording: model.recording
    paused: model.paused
    clock: model.clock
    stopping: model.stopping
    text: model.text
    tooltip: model.tooltip
}
