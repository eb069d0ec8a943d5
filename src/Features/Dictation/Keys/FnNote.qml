import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velto.Design
import Velto.Dictation.Keys

// The note shown when fn is the dictation key and the system also uses fn.
Item {
    id: root

    property FnNoteModel model: null
    readonly property string mode: model ? model.mode : "none"

    visible: mode !== "none"
    implicitWidth: mode === "held" ? heldLine.implicitWidth : conflictRow.implicitWidth
    implicitHeight: mode === "held" ? heldLine.implicitHeight : (mode === "conflict" ? conflictRow.implicitHeight : 0)

    Label {
        id: heldLine
        textFormat: Text.PlainText
        visible: root.mode === "held"
        width: root.width
        text: root.model ? root.model.text : ""
        wrapMode: Text.WordWrap
        font: Theme.vtCaption
        color: Theme.tertiary
    }

    RowLayout {
        id: conflictRow
        visible: root.mode === "conflict"
        width: root.width
        spacing: 8

        Label {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: root.model ? root.model.text : ""
            wrapMode: Text.WordWrap
            font: Theme.vtCaption
            color: Theme.secondary
        }
        Button {
            text: root.model ? root.model.firstButton : ""
            flat: false
            onClicked: root.model.pressFirst()
        }
        Button {
            text: root.model ? root.model.secondButton : ""
            flat: true
            onClicked: root.model.pressSecond()
        }
    }
}
