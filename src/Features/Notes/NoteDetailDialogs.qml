import QtQuick
import Velto.Design
import Velto.NoteSending
import Velto.NoteSharing
import Velto.NotesBody
import Velto.NotesPage

// The note's dialogs over the centre of the page, and the pending
// confirmation above them: the share dialog, the shape switcher, the
// summary versions panel, the e-mail dialog, the send-to panel and the
// Jira dialog (their controls' callbacks the page handles).
// Each fades in as it opens and out as it closes: a closed one stays drawn
// as it was, taking no input, until its fade ends.
Item {
    id: root
    /// The page drawn; a blank one until the view gives its own.
    property NoteDetailPage page: NoteDetailPage {}

    readonly property string openSheet: page.sheets.sheet
    readonly property bool confirming: page.sheets.confirmPending
    readonly property int confirmId: page.sheets.confirmId
    /// The dialog drawn: the open one, or the last one while it fades out.
    property string drawnSheet: ""
    /// The confirmation drawn, kept the same way.
    property var drawnAsk: null
    function hold() {
        if (root.openSheet !== "")
            root.drawnSheet = root.openSheet
        if (root.confirming)
            root.drawnAsk = Object.assign({}, root.page.sheets.confirmation(), {action: () => root.page.sheets.acceptConfirm()})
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
        share: root.page.sheets.share
        onClose: root.page.sheets.closeSheet()
    }

    ShapeSwitcherDialog {
        objectName: "shapeSwitcher"
        anchors.fill: parent
        visible: root.drawnSheet === "shapes" && (root.openSheet !== "" || root.sheetShown > 0)
        opacity: root.sheetShown
        enabled: root.openSheet === "shapes"
        escapes: root.openSheet === "shapes" && !root.confirming
        switcher: root.page.sheets.shapeSwitcher
    }

    SummaryVersionsPanel {
        objectName: "versionsPanel"
        anchors.fill: parent
        visible: root.drawnSheet === "versions" && (root.openSheet !== "" || root.sheetShown > 0)
        opacity: root.sheetShown
        enabled: root.openSheet === "versions"
        escapes: root.openSheet === "versions" && !root.confirming
        versions: root.page.sheets.summaryVersions
    }

    EmailSummaryDialog {
        objectName: "emailSheet"
        anchors.fill: parent
        visible: root.drawnSheet === "email" && (root.openSheet !== "" || root.sheetShown > 0)
        opacity: root.sheetShown
        enabled: root.openSheet === "email"
        escapes: root.openSheet === "email" && !root.confirming
        mail: root.page.sheets.email
        onClose: root.page.sheets.closeSheet()
    }

    SendToPanel {
        objectName: "sendSheet"
        anchors.fill: parent
        visible: root.drawnSheet === "send" && (root.openSheet !== "" || root.sheetShown > 0)
        opacity: root.sheetShown
        enabled: root.openSheet === "send"
        escapes: root.openSheet === "send" && !root.confirming
        panel: root.page.sheets.sendPanel
        onClose: root.page.sheets.closeSheet()
    }

    SendToJiraDialog {
        objectName: "jiraSheet"
        anchors.fill: parent
        visible: root.drawnSheet === "jira" && (root.openSheet !== "" || root.sheetShown > 0)
        opacity: root.sheetShown
        enabled: root.openSheet === "jira"
        escapes: root.openSheet === "jira" && !root.confirming
        jira: root.page.sheets.jira
        onClose: root.page.sheets.closeSheet()
    }

    ConfirmDialog {
        objectName: "noteConfirm"
        anchors.fill: parent
        visible: root.confirming || root.confirmShown > 0
        opacity: root.confirmShown
        enabled: root.confirming
        escapes: root.confirming
        ask: root.drawnAsk
        onClose: root.page.sheets.cancelConfirm()
    }
}
