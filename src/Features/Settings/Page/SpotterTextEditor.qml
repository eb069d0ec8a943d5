import QtQuick
import QtQuick.Controls.Basic
import Velto.Design

// A plain-text editor of the mode editor on a quiet rounded box. Bind
// `text` to the draft and write each edit back in `edited`; an outside
// change (another mode selected) replaces the whole text, while the echo of
// an edit finds the texts equal and leaves the caret be.
Rectangle {
    id: root
    property string text: ""
    property string accessibleName: ""
    signal edited(string text)

    radius: 10
    color: Theme.fill
    border.width: 1
    border.color: Theme.hairline

    ScrollView {
        anchors.fill: parent
        anchors.margins: 1
        clip: true
        ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

        TextArea {
            id: area
            objectName: "editorArea"
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.Wrap
            font: Theme.vtBody
            color: Theme.text
            selectionColor: Theme.alpha(Theme.primary, 0.6)
            selectedTextColor: Theme.text
            padding: 8
            background: null
            Accessible.name: root.accessibleName
            onTextChanged: if (root.text !== text) root.edited(text)
        }
    }

    onTextChanged: if (area.text !== text) area.text = text
    Component.onCompleted: area.text = root.text
}
