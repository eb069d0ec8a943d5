pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Velto.Design

// A multi-line plain-text area. Bind `text` to the page's string and write
// each edit back in `onEdited`; an outside change replaces the whole text,
// while the echo of an edit finds the texts equal and leaves the caret be.
// The placeholder is the area's accessible name; none is drawn.
Item {
    id: root
    property string text: ""
    property string placeholder: ""
    property font font: Theme.font(13)
    property bool focusOnAppear: false
    signal edited(string text)

    implicitWidth: 320
    implicitHeight: 120

    ScrollView {
        anchors.fill: parent
        ScrollBar.vertical.policy: ScrollBar.AlwaysOff
        ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

        TextArea {
            id: area
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.Wrap
            font: root.font
            color: "white"
            selectionColor: Theme.alpha(Theme.primary, 0.6)
            selectedTextColor: "white"
            padding: 10
            background: null
            Accessible.name: root.placeholder
            cursorDelegate: Rectangle {
                width: 2
                color: Theme.primary
                visible: area.activeFocus && area.cursorVisible
            }
            onTextChanged: if (root.text !== text) root.edited(text)
        }
    }

    onTextChanged: if (area.text !== text) area.text = text
    Component.onCompleted: {
        area.text = root.text
        if (focusOnAppear)
            // The linter of this Qt reads Qt.callLater as a value.
            Qt.callLater(() => { if (area.Window.window) area.forceActiveFocus() }) // qmllint disable type
    }
}
