import QtQuick
import QtQuick.Controls.Basic
import Velto.Design
import Velto.NotesPage

// The note's Ask column, in its least form until the Ask column lands: the
// note's title and an Ask box that takes the focus on each fresh request
// and tells the Ask store while it holds it.
Item {
    id: root
    /// The page drawn; a blank one until the view gives its own.
    property NoteDetailPage page: NoteDetailPage {}
    /// Floating columns close; the docked one has no close control.
    property bool closable: false

    Column {
        x: 20
        y: 24
        width: parent.width - 40
        spacing: 12
        Row {
            width: parent.width
            Text {
                width: parent.width - (close.visible ? close.width : 0)
                text: "Ask about " + root.page.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: Theme.vtHeading
                color: Theme.text
            }
            VeltoButton {
                id: close
                objectName: "askClose"
                visible: root.closable
                text: "\u00d7"
                variant: ButtonLook.Ghost
                size: ButtonLook.Small
                onClicked: root.page.closeAsk()
                ToolTip.text: root.page.closeTip
                ToolTip.visible: hovered
                ToolTip.delay: 500
            }
        }
    }
    TextField {
        id: box
        objectName: "askBox"
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 20
        x: 20
        // Clear of the shell's record button at the corner.
        width: parent.width - 20 - root.page.recordButtonRoom
        placeholderText: root.page.askPrompt
        readOnly: !root.page.askAvailable
        color: Theme.text
        background: Rectangle { radius: 10; color: Theme.fill; border.width: 1; border.color: Theme.hairline }
        onActiveFocusChanged: if (root.page) root.page.setAskBoxFocused(activeFocus)
    }
    Connections {
        target: root.page
        function onAskFocusRequested() {
            if (root.visible)
                box.forceActiveFocus()
        }
    }
}
