import QtQuick
import Velto.Design
import Velto.NoteSharing
import Velto.NotesBody
import Velto.NotesPage

// The note's dialogs over the centre of the page, and the pending
// confirmation above them: the share dialog, the shape switcher, the
// summary versions panel, and the least card of the others (its controls'
// callbacks the page handles).
// Each fades in as it opens and out as it closes: a closed one stays drawn
// as it was, taking no input, until its fade ends.
Item {
    id: root
    /// The page drawn; a blank one until the view gives its own.
    property NoteDetailPage page: NoteDetailPage {}

    readonly property string openSheet: page.sheet
    readonly property bool confirming: page.confirmPending
    readonly property int confirmId: page.confirmId
    /// The dialog drawn: the open one, or the last one while it fades out.
    property string drawnSheet: ""
    /// The confirmation drawn, kept the same way.
    property var drawnAsk: null
    function hold() {
        if (root.openSheet !== "")
            root.drawnSheet = root.openSheet
        if (root.confirming)
            root.drawnAsk = Object.assign({}, root.page.confirmation(), {action: () => root.page.acceptConfirm()})
    }
    onOpenSheetChanged: hold()
    onConfirmIdChanged: hold()
    Component.onCompleted: hold()

    property real sheetShown: openSheet !== "" ? 1 : 0
    Behavior on sheetShown { enabled: !Theme.reduceMotion; NumberAnimation { duration: 200; easing: Theme.easeOut } }
    property real confirmShown: confirming ? 1 : 0
    Behavior on confirmShown { enabled: !Theme.reduceMotion; NumberAnimation { duration: 200; easing: Theme.easeOut } }

    visible: openSheet !== "" || confirming || sheetShown > 0 || confirmShown > 0

    NoteShareDialog {
        objectName: "shareDialog"
        anchors.fill: parent
        visible: root.drawnSheet === "share" && (root.openSheet !== "" || root.sheetShown > 0)
        opacity: root.sheetShown
        enabled: root.openSheet === "share"
        share: root.page.share
        onClose: root.page.closeSheet()
    }

    ShapeSwitcherDialog {
        objectName: "shapeSwitcher"
        anchors.fill: parent
        visible: root.drawnSheet === "shapes" && (root.openSheet !== "" || root.sheetShown > 0)
        opacity: root.sheetShown
        enabled: root.openSheet === "shapes"
        escapes: root.openSheet === "shapes" && !root.confirming
        switcher: root.page.shapeSwitcher
    }

    SummaryVersionsPanel {
        objectName: "versionsPanel"
        anchors.fill: parent
        visible: root.drawnSheet === "versions" && (root.openSheet !== "" || root.sheetShown > 0)
        opacity: root.sheetShown
        enabled: root.openSheet === "versions"
        escapes: root.openSheet === "versions" && !root.confirming
        versions: root.page.summaryVersions
    }

    DialogCard {
        objectName: "noteSheet"
        anchors.fill: parent
        visible: root.drawnSheet !== "share" && root.drawnSheet !== "shapes" && root.drawnSheet !== "versions"
                 && (root.openSheet !== "" || root.sheetShown > 0)
        opacity: root.sheetShown
        enabled: root.openSheet !== ""
        escapes: root.openSheet !== "" && root.openSheet !== "share" && !root.confirming
        cardWidth: 420
        onClose: root.page.closeSheet()
        Column {
            width: 376
            spacing: 10
            Text {
                textFormat: Text.PlainText
                objectName: "sheetTitle"
                width: parent.width
                text: ({share: "Share note", send: "Send to apps", jira: "Send to Jira",
                        email: "Email summary"})[root.drawnSheet] || ""
                font: Theme.vtHeading
                color: Theme.text
            }
            Text {
                textFormat: Text.PlainText
                width: parent.width
                wrapMode: Text.Wrap
                font: Theme.vtBody
                color: Theme.secondary
                text: root.drawnSheet === "send" && root.page.actionItemCount === 0
                      ? "This note has no action items to send."
                      : root.drawnSheet === "jira" ? "Connect Jira first to send action items as issues."
                      : ""
                visible: text !== ""
            }
            Row {
                spacing: 8
                VeltoButton {
                    visible: root.drawnSheet === "send"
                    objectName: "sendJira"
                    text: "Send"
                    variant: ButtonLook.Secondary
                    size: ButtonLook.Small
                    onClicked: root.page.sendChoseJira()
                }
                VeltoButton {
                    visible: root.drawnSheet === "jira"
                    text: "Go to Integrations"
                    variant: ButtonLook.Secondary
                    size: ButtonLook.Small
                    onClicked: root.page.openIntegrations()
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
        visible: root.confirming || root.confirmShown > 0
        opacity: root.confirmShown
        enabled: root.confirming
        escapes: root.confirming
        returns: root.confirming
        ask: root.drawnAsk
        onClose: root.page.cancelConfirm()
    }
}
