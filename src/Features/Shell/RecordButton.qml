import QtQuick
import QtQuick.Controls.Basic
import Velto.Design

// The floating record button, driven only by the values it is given: a
// round record icon while idle, else a wider button with a live dot and the
// clock (or "Paused") that stops the recording.
Item {
    id: root
    property bool recording: false
    property bool paused: false
    property string clock: "00:00"
    property bool stopping: false
    /// The recording form's text: the clock, or "Paused".
    property string text: paused ? "Paused" : clock
    property string tooltip: recording ? "Stop recording" : "Record"

    signal start()
    signal stop()

    readonly property Item current: recording ? recordingForm : iconForm
    implicitWidth: current.implicitWidth
    implicitHeight: current.implicitHeight

    component Form: Item {
        id: form
        property bool shown: false
        property Item button
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        implicitWidth: button ? button.implicitWidth : 0
        implicitHeight: button ? button.implicitHeight : 0
        width: implicitWidth
        height: implicitHeight
        transformOrigin: Item.Right
        opacity: shown ? 1 : 0
        scale: shown ? 1 : 0.9
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 220; easing.type: Easing.OutCubic } }
        Behavior on scale { NumberAnimation { duration: 220; easing.type: Easing.OutCubic } }
        Shadow {
            caster: form.button
            color: Qt.rgba(0, 0, 0, 0.35)
            blur: 10
            offsetY: 4
            radius: form.height / 2
        }
    }

    Form {
        id: iconForm
        shown: !root.recording
        button: iconButton
        VeltoButton {
            id: iconButton
            objectName: "recordIconButton"
            variant: ButtonLook.Accent
            size: ButtonLook.Large
            iconOnly: true
            symbol: "record.circle"
            symbolSize: 18
            enabled: iconForm.shown
            Accessible.name: "Record"
            ToolTip.text: "Record"
            ToolTip.visible: hovered
            ToolTip.delay: 500
            onClicked: root.start()
        }
    }

    Form {
        id: recordingForm
        shown: root.recording
        button: stopButton
        VeltoButton {
            id: stopButton
            objectName: "recordStopButton"
            variant: ButtonLook.Accent
            size: ButtonLook.Large
            enabled: recordingForm.shown && !root.stopping
            implicitWidth: stopRow.implicitWidth + 48
            Accessible.name: "Stop recording"
            ToolTip.text: "Stop recording"
            ToolTip.visible: hovered
            ToolTip.delay: 500
            onClicked: root.stop()
            // Always shown, so building it at once (its ids make it so) costs nothing.
            contentItem: Item { // qmllint disable deferred-property-id
                implicitWidth: stopRow.implicitWidth
                implicitHeight: stopRow.implicitHeight
                Row {
                    id: stopRow
                    anchors.centerIn: parent
                    spacing: 10
                    Item {
                        width: 8
                        height: 8
                        anchors.verticalCenter: parent.verticalCenter
                        LiveDot {
                            objectName: "recordLiveDot"
                            anchors.fill: parent
                            // One step a second, with the clock beside it.
                            beat: root.clock
                            visible: !root.paused
                            color: "white"
                        }
                        Rectangle {
                            anchors.fill: parent
                            visible: root.paused
                            radius: 4
                            color: Qt.rgba(1, 1, 1, 0.5)
                        }
                    }
                    Text {
                        id: clockText
                        textFormat: Text.PlainText
                        objectName: "recordClock"
                        anchors.verticalCenter: parent.verticalCenter
                        font: Theme.font(14, Font.DemiBold, true)
                        color: stopButton.ink
                        // A minimised or hidden window keeps its last time:
                        // a clock nobody sees would still draw every second.
                        Binding on text {
                            value: root.text
                            when: clockText.Window.visibility !== Window.Minimized
                                  && clockText.Window.visibility !== Window.Hidden
                            restoreMode: Binding.RestoreNone
                        }
                    }
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 1
                        height: 16
                        color: Qt.rgba(1, 1, 1, 0.3)
                    }
                    Row {
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 6
                        SymbolImage {
                            anchors.verticalCenter: parent.verticalCenter
                            symbol: "stop.fill"
                            size: 10
                            color: stopButton.ink
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Stop"
                            font: stopButton.font
                            color: stopButton.ink
                        }
                    }
                }
            }
        }
    }
}
