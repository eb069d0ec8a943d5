import QtQuick
import Velto.Design
import Velto.Spotter.SettingsPane

// The selected mode's editor over the pane's draft: its name, what Spotter
// should do, the notes with their count, whether the mode reads the screen,
// and "Delete mode" for the user's own modes. Each edit is stored at once.
Column {
    id: root
    property SpotterSettingsPane pane: null

    spacing: 10

    Field {
        objectName: "modeName"
        width: root.width
        placeholder: "Name"
        text: root.pane ? root.pane.draftName : ""
        onTextEdited: root.pane.draftName = text
    }
    Text {
        textFormat: Text.PlainText
        text: "What should Velto Spotter do?"
        font: Theme.vtCaption
        color: Theme.tertiary
    }
    SpotterTextEditor {
        objectName: "modePrompt"
        width: root.width
        height: 80
        accessibleName: "What should Velto Spotter do?"
        text: root.pane ? root.pane.draftPrompt : ""
        onEdited: (text) => root.pane.draftPrompt = text
    }
    Text {
        objectName: "notesCaption"
        width: root.width
        textFormat: Text.PlainText
        text: root.pane ? root.pane.notesCaption : ""
        font: Theme.vtCaption
        color: Theme.tertiary
        wrapMode: Text.Wrap
    }
    SpotterTextEditor {
        objectName: "modeNotes"
        width: root.width
        height: 110
        accessibleName: "Notes to use"
        text: root.pane ? root.pane.draftNotes : ""
        onEdited: (text) => root.pane.draftNotes = text
    }
    Item {
        width: root.width
        height: Math.max(24, deleteButton.implicitHeight)

        Row {
            objectName: "modeScreen"
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            SettingsSwitch {
                anchors.verticalCenter: parent.verticalCenter
                on: root.pane ? root.pane.draftUseScreen : false
                Accessible.name: screenLabel.text
                onFlip: (on) => root.pane.draftUseScreen = on
            }
            Text {
                id: screenLabel
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: "Read screen text in this mode"
                font: Theme.vtCaption
                color: Theme.secondary
                TapHandler { onTapped: root.pane.draftUseScreen = !root.pane.draftUseScreen }
            }
        }
        VeltoButton {
            id: deleteButton
            objectName: "deleteMode"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            visible: root.pane ? root.pane.canDelete : false
            text: "Delete mode"
            variant: ButtonLook.Ghost
            size: ButtonLook.Small
            onClicked: root.pane.deleteMode()
        }
    }
}
