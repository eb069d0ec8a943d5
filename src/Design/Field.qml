import QtQuick
import QtQuick.Templates as T
import Velto.Design

// A single-line text or password field on a quiet rounded background.
T.TextField {
    id: root
    property string placeholder: ""
    /// A password field: typed characters show as bullets.
    property bool secure: false

    echoMode: secure ? TextInput.Password : TextInput.Normal
    font: Theme.vtBody
    color: Theme.text
    selectionColor: Theme.alpha(Theme.primary, 0.6)
    selectedTextColor: Theme.text
    leftPadding: 12
    rightPadding: 12
    topPadding: 10
    bottomPadding: 10
    implicitWidth: 200
    implicitHeight: contentHeight + topPadding + bottomPadding
    placeholderText: placeholder
    verticalAlignment: TextInput.AlignVCenter

    Text {
        textFormat: Text.PlainText
        x: root.leftPadding
        y: root.topPadding
        width: root.width - root.leftPadding - root.rightPadding
        height: root.height - root.topPadding - root.bottomPadding
        verticalAlignment: Text.AlignVCenter
        visible: root.text === "" && root.preeditText === ""
        text: root.placeholder
        font: root.font
        color: Theme.tertiary
        elide: Text.ElideRight
    }

    background: Rectangle {
        radius: 10
        color: Theme.fill
        border.width: 1
        border.color: Theme.hairline
    }
}
