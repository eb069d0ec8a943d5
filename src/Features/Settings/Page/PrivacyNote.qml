pragma ComponentBehavior: Bound
import QtQuick
import Velto.Design
import Velto.Dictation.SettingsPane
import Velto.Settings

// What leaves this computer while dictating: a row with its summary and
// "Read", unfolding the four lists and "Show the files" beneath it.
Column {
    id: root
    property DictationPane pane: null
    property bool open: false

    width: parent ? parent.width : 0
    spacing: 12

    SettingsRow {
        title: "What leaves this computer"
        note: "The audio and the sentence, on Accurate and Polished. No screenshot, no file read from disk."
        VeltoButton {
            objectName: "privacyButton"
            text: root.open ? "Hide" : "Read"
            variant: ButtonLook.Secondary
            size: ButtonLook.Small
            minWidth: 64
            onClicked: root.open = !root.open
        }
    }

    component Block: Column {
        id: block
        property string title: ""
        property var paragraphs: []
        width: parent ? parent.width : 0
        spacing: 6
        Text {
            width: parent.width
            textFormat: Text.PlainText
            text: block.title
            font: Theme.vtLabel
            color: Theme.text
        }
        Repeater {
            model: block.paragraphs
            delegate: Text {
                required property string modelData
                width: block.width
                textFormat: Text.PlainText
                text: modelData
                font: Theme.vtCaption
                color: Theme.secondary
                wrapMode: Text.Wrap
            }
        }
    }

    Item {
        objectName: "privacyBody"
        visible: root.open
        width: root.width
        height: visible ? body.implicitHeight + 14 : 0
        Column {
            id: body
            x: 14
            width: parent.width - 28
            spacing: 16
            Block { title: "While you dictate"; paragraphs: root.pane ? root.pane.privacySent : [] }
            Block { title: "Never"; paragraphs: root.pane ? root.pane.privacyNever : [] }
            Block { title: "When it does not happen at all"; paragraphs: root.pane ? root.pane.privacyCaveats : [] }
            Column {
                width: parent.width
                spacing: 8
                Block { title: "On this computer"; paragraphs: root.pane ? root.pane.privacyFiles : [] }
                VeltoButton {
                    objectName: "showFilesButton"
                    text: "Show the files"
                    variant: ButtonLook.Secondary
                    size: ButtonLook.Small
                    onClicked: root.pane.showFiles()
                }
            }
        }
    }
}
