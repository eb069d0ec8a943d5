import QtQuick
import Velto.Design
import Velto.Dictation.SettingsPane

// What the system does with the fn key while fn is the dictation key, with
// the ways out: turn that use off, take Right Alt, or the keyboard settings.
Item {
    id: root
    property DictationPane pane: null

    width: parent ? parent.width : 0
    implicitHeight: column.implicitHeight + 12
    height: implicitHeight

    Column {
        id: column
        x: 14
        width: parent.width - 28
        spacing: 6
        Text {
            width: parent.width
            textFormat: Text.PlainText
            text: root.pane ? root.pane.fnNoteText : ""
            font: Theme.vtCaption
            color: Theme.secondary
            wrapMode: Text.Wrap
        }
        Row {
            spacing: 6
            VeltoButton {
                visible: root.pane ? root.pane.fnCanTurnOff : false
                text: "Turn it off"
                variant: ButtonLook.Secondary
                size: ButtonLook.Small
                onClicked: root.pane.fnTurnOff()
            }
            VeltoButton {
                text: "Use Right Alt"
                variant: ButtonLook.Secondary
                size: ButtonLook.Small
                onClicked: root.pane.fnUseRightAlt()
            }
            VeltoButton {
                text: "Keyboard settings"
                variant: ButtonLook.Ghost
                size: ButtonLook.Small
                onClicked: root.pane.fnKeyboardSettings()
            }
        }
    }
}
