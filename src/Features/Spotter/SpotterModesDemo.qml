import QtQuick
import QtQuick.Layouts
import Velto.Design
import Velto.Spotter

// Delegates and loaded components reach this file's ids; the linter is
// told they resolve.
// qmllint disable unqualified

// The modes step's demo: the user's Spotter modes as chips, the selected one
// lit, and its prompt below. A tap really selects the mode.
ColumnLayout {
    id: root
    required property SpotterDemoKit kit
    required property SpotterTourModel tour

    objectName: "spotterModesDemo"
    spacing: 10

    SpotterModesDemoModel {
        id: modes
        tour: root.tour
    }

    FlowRow {
        Layout.fillWidth: true
        spacing: 6
        Repeater {
            // One chip per mode, kept while only the selection changes: a
            // pick animates the chips rather than making them anew.
            model: modes.chips
            delegate: Staggered {
                id: entry
                required index
                required property string modeId
                required property string name
                required property bool selected
                kit: root.kit

                ModeChip {
                    objectName: "spotterModeChip"
                    name: entry.name
                    selected: entry.selected
                    onPicked: modes.pick(entry.modeId)
                }
            }
        }
    }

    // The selected mode's prompt; a new pick replaces it, the old one
    // leaving as the new one comes in.
    Item {
        id: promptLine
        Layout.fillWidth: true
        implicitHeight: current.implicitHeight
        // The line is the selected mode's: a new selection is a new line.
        readonly property string identity: modes.selectedID
        onIdentityChanged: swap.restart()

        Text {
            id: leaving
            width: promptLine.width
            text: modes.leavingPrompt
            textFormat: Text.PlainText
            font: Theme.vtCaption
            color: Theme.tertiary
            wrapMode: Text.Wrap
            opacity: 0
        }
        Text {
            id: current
            objectName: "spotterModePrompt"
            width: promptLine.width
            textFormat: Text.PlainText
            text: modes.prompt
            font: Theme.vtCaption
            color: Theme.tertiary
            wrapMode: Text.Wrap
        }
        ParallelAnimation {
            id: swap
            NumberAnimation { target: current; property: "y"; from: 6; to: 0; duration: SpotterMotion.swapMs; easing: SpotterMotion.swap }
            NumberAnimation { target: current; property: "opacity"; from: 0; to: 1; duration: SpotterMotion.swapMs; easing: SpotterMotion.swap }
            NumberAnimation { target: leaving; property: "y"; from: 0; to: 6; duration: SpotterMotion.swapMs; easing: SpotterMotion.swap }
            NumberAnimation { target: leaving; property: "opacity"; from: 1; to: 0; duration: SpotterMotion.swapMs; easing: SpotterMotion.swap }
        }
    }

    // A mode's chip: a plain button, the selected one grown and tinted.
    component ModeChip: Rectangle {
        id: chip
        property string name
        property bool selected
        signal picked()

        implicitWidth: label.implicitWidth + 20
        implicitHeight: label.implicitHeight + 10
        radius: height / 2
        color: selected ? Theme.alpha(Theme.primary, 0.35) : Theme.fill
        border.width: 1
        border.color: Theme.hairline
        scale: selected ? 1.04 : 1
        Behavior on scale { NumberAnimation { duration: SpotterMotion.popMs; easing: SpotterMotion.pop } }
        Behavior on color { ColorAnimation { duration: SpotterMotion.popMs; easing: SpotterMotion.pop } }

        Accessible.role: Accessible.Button
        Accessible.name: chip.name
        Accessible.onPressAction: chip.picked()

        Text {
            id: label
            anchors.centerIn: parent
            textFormat: Text.PlainText
            text: chip.name
            font: Theme.vtCaption
            color: chip.selected ? Theme.text : Theme.secondary
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: chip.picked()
        }
    }
}
