import QtQuick
import QtQuick.Templates as T
import Velto.Design

// One input of the words panel: a single line on a quiet capsule; Return
// asks for the word to be added.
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
    implicitWidth: 170
    implicitHeight: 28
    verticalAlignment: TextInput.AlignVCenter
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
        radius: height / 2
        color: Qt.rgba(1, 1, 1, 0.06)
        border.width: 1
        border.color: Theme.hairline
    }
}
