import QtQuick
import Velto.Design

// A yes-or-cancel question. Cancel, Escape and the scrim only close; the
// confirming button closes, then runs `ask.action`. Cancel has the focus
// when it opens, so Return alone never confirms: the confirming button
// takes Return only once Tab has given it the focus (and its ring).
DialogCard {
    id: root
    /// The question: {id, title, line, confirm, action} (see Looks.confirmation).
    property var ask: null

    cardWidth: 380
    escapes: true
    initialFocus: cancelButton
    title: root.ask ? root.ask.title : ""

    function confirmNow() {
        // Take the action first: closing may destroy this dialog.
        const action = root.ask && typeof root.ask.action === "function" ? root.ask.action : null
        root.close()
        if (action)
            action()
    }

    Column {
        width: root.cardWidth - 44
        spacing: 8

        Text {
            textFormat: Text.PlainText
            width: parent.width
            text: root.ask ? root.ask.title : ""
            font: Theme.vtHeading
            color: Theme.text
            wrapMode: Text.Wrap
        }
        Text {
            textFormat: Text.PlainText
            width: parent.width
            text: root.ask ? root.ask.line : ""
            font: Theme.vtBody
            color: Theme.secondary
            wrapMode: Text.Wrap
        }
        Item {
            width: parent.width
            height: buttons.height + 12
            Row {
                id: buttons
                y: 12
                anchors.right: parent.right
                spacing: 8
                VeltoButton {
                    id: cancelButton
                    objectName: "cancelButton"
                    text: "Cancel"
                    variant: ButtonLook.Ghost
                    size: ButtonLook.Small
                    onClicked: root.close()
                }
                VeltoButton {
                    objectName: "confirmButton"
                    text: root.ask ? root.ask.confirm : ""
                    variant: ButtonLook.Primary
                    size: ButtonLook.Small
                    onClicked: root.confirmNow()
                }
            }
        }
    }
}
