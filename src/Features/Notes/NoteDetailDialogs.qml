import QtQuick
import Velto.Design
import Velto.NotesPage

// The note's dialogs over the centre of the page, and the pending
// confirmation above them. The dialogs are in their least form: a card
// with their inputs and the controls whose callbacks the page handles.
Item {
    id: root
    /// The page drawn; a blank one until the view gives its own.
    property NoteDetailPage page: NoteDetailPage {}
    visible: page.sheet !== "" || page.confirmPending

    DialogCard {
        objectName: "noteSheet"
        anchors.fill: parent
        visible: root.page.sheet !== ""
        escapes: !root.page.confirmPending
        cardWidth: 420
        onClose: root.page.closeSheet()
        Column {
            width: 376
            spacing: 10
            Text {
                objectName: "sheetTitle"
                width: parent.width
                text: ({share: "Share note", send: "Send to apps", jira: "Send to Jira",
                        email: "Email summary", shapes: "Summary shape",
                        versions: "Summary versions"})[root.page.sheet] || ""
                font: Theme.vtHeading
                color: Theme.text
            }
            Text {
                width: parent.width
                wrapMode: Text.Wrap
                font: Theme.vtBody
                color: Theme.secondary
                text: root.page.sheet === "send" && root.page.actionItemCount === 0
                      ? "This note has no action items to send."
                      : root.page.sheet === "jira" ? "Connect Jira first to send action items as issues."
                      : root.page.sheet === "shapes" ? "Shown now: " + root.page.activeShapeName
                      : ""
                visible: text !== ""
            }
            Row {
                spacing: 8
                VeltoButton {
                    visible: root.page.sheet === "send"
                    objectName: "sendJira"
                    text: "Send"
                    variant: ButtonLook.Secondary
                    size: ButtonLook.Small
                    onClicked: root.page.sendChoseJira()
                }
                VeltoButton {
                    visible: root.page.sheet === "jira"
                    text: "Go to Integrations"
                    variant: ButtonLook.Secondary
                    size: ButtonLook.Small
                    onClicked: root.page.openIntegrations()
                }
                VeltoButton {
                    visible: root.page.sheet === "shapes"
                    objectName: "shapesVersions"
                    text: "Version history"
                    variant: ButtonLook.Secondary
                    size: ButtonLook.Small
                    onClicked: root.page.shapesChoseVersions()
                }
                VeltoButton {
                    text: "Close"
                    variant: ButtonLook.Ghost
                    size: ButtonLook.Small
                    onClicked: root.page.closeSheet()
                }
            }
        }
    }

    ConfirmDialog {
        objectName: "noteConfirm"
        anchors.fill: parent
        visible: root.page.confirmPending
        ask: root.page.confirmPending ? Object.assign({}, root.page.confirmation(),
                                                     {action: () => root.page.acceptConfirm()}) : null
        onClose: root.page.cancelConfirm()
    }
}
