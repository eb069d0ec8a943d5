import QtQuick
import QtQuick.Templates as T
import Velto.Design

// The single-line field of dialogs: accent border while it has focus.
// Return emits `submit`.
T.TextField {
    id: root
    property string placeholder: ""
    signal submit()

    font: Theme.vtBody
    color: Theme.text
    selectionColor: Theme.alpha(Theme.primary, 0.6)
    selectedTextColor: Theme.text
    leftPadding: 12
    rightPadding: 12
    topPadding: 0
    bottomPadding: 0
    implicitWidth: 200
    implicitHeight: 32
    verticalAlignment: TextInput.AlignVCenter
    placeholderText: placeholder
    onAccepted: root.submit()

    Text {
        textFormat: Text.PlainText
        x: root.leftPadding
        width: root.width - root.leftPadding - root.rightPadding
        height: root.height
        verticalAlignment: Text.AlignVCenter
        visible: root.text === "" && root.preeditText === ""
        text: root.placeholder
        font: root.font
        color: Theme.tertiary
        elide: Text.ElideRight
    }

    background: Rectangle {
        radius: 9
        color: Theme.fill
        border.width: 1
        border.color: root.activeFocus ? Theme.alpha(Theme.primary, 0.7) : Theme.hairline
    }
}
