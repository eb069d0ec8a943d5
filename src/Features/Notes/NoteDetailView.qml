import QtQuick
import QtQuick.Controls.Basic
import Velto.Design
import Velto.Notes
import Velto.NotesBody
import Velto.NotesPage

// An opened note: one list for the whole reading column (header, state
// block, player bar, tabs, then the tab's rows), the Ask column docked or
// floating, and the dialogs over the centre. What shows is NoteDetailPage's.
Item {
    id: root
    property var summary: ({})
    property var store: null
    /// What the notes page works with (NotesPageHost).
    property var host: null
    property string tab: "Notes"
    property bool renaming: false
    property bool findOpen: false
    property string find: ""
    property bool dialogOpen: false
    property string backLabel: "All notes"
    property string workspaceName: ""
    property bool inWorkspace: false
    signal back()
    signal deleteAsked()
    signal copyAsked()
    /// The page asks the host to change its bound values.
    signal renamingEdited(bool value)
    signal dialogOpenEdited(bool value)
    signal tabEdited(string value)

    readonly property NoteDetailPage page: NoteDetailPage {
        objectName: "noteDetailPage"
        host: root.host
        noteId: root.summary && root.summary.id ? root.summary.id : ""
        width: root.width
        tab: root.tab
        renaming: root.renaming
        workspaceName: root.workspaceName
        inWorkspace: root.inWorkspace
        onRenamingChanged: if (renaming !== root.renaming) root.renamingEdited(renaming)
        onDialogOpenChanged: root.dialogOpenEdited(dialogOpen)
        onDeleteAsked: root.deleteAsked()
        onCopyAsked: root.copyAsked()
        onBack: root.back()
    }
    readonly property real columnWidth: Math.min(720, reading.width - 80)
    readonly property real columnX: 40 + Math.max(0, (reading.width - 80 - 720) / 2)

    /// Brings a transcript turn to the middle of the reading column.
    function centreTurn(turn) {
        const row = page.rowOfTurn(turn)
        if (row >= 0)
            reading.positionViewAtIndex(row, ListView.Center)
    }

    Component.onDestruction: page.leave()

    ListView {
        id: reading
        objectName: "noteReading"
        x: 0
        width: root.width - (root.page.dockedWidth > 0 ? root.page.dockedWidth + 1 : 0)
        height: root.height
        clip: true
        topMargin: 32
        bottomMargin: root.page.bottomInset
        model: root.page.rows
        boundsBehavior: Flickable.StopAtBounds
        delegate: Item {
            id: row
            required property string kind
            required property int turn
            required property int index
            required property string name
            required property string words
            required property real startMs
            required property string startText
            required property bool hasStart
            required property var body
            width: ListView.view.width
            height: loader.item ? loader.item.implicitHeight : 0
            Loader {
                id: loader
                x: root.columnX
                width: root.columnWidth
                sourceComponent: row.kind === "header" ? headerPart
                                : row.kind === "state" ? statePart
                                : row.kind === "player" ? playerPart
                                : row.kind === "tabs" ? tabsPart
                                : row.kind === "turn" ? turnPart : notesPart
                onLoaded: item.width = Qt.binding(() => loader.width)
            }
            Component {
                id: turnPart
                TurnRow {
                    x: -10
                    name: row.name
                    isYou: row.name === "You"
                    words: row.words
                    hasStart: row.hasStart
                    startMs: row.startMs
                    startText: row.startText
                    onPlay: ms => root.page.play(ms)
                }
            }
            // A row of the notes tab.
            Component {
                id: notesPart
                NotesTabRow {
                    kind: row.kind
                    body: row.body
                    page: root.page
                    onReadTranscript: root.tabEdited("Transcript")
                }
            }
        }
    }

    Component {
        id: headerPart
        NoteDetailHeader { page: root.page; backLabel: root.backLabel }
    }
    Component {
        id: statePart
        NoteDetailState { page: root.page }
    }
    Component {
        id: playerPart
        Item {
            implicitHeight: 56
            Text {
                y: 16
                text: "Recording"
                font: Theme.vtCaption
                color: Theme.tertiary
            }
        }
    }
    Component {
        id: tabsPart
        Item {
            implicitHeight: tabs.implicitHeight + 20
            NoteTabs {
                id: tabs
                objectName: "noteTabs"
                width: parent.width
                selection: root.tab
                transcriptCount: root.page.turnCount
                onSelected: value => root.tabEdited(value)
            }
        }
    }

    // The docked Ask column.
    Rectangle {
        objectName: "dockedAsk"
        visible: root.page.dockedWidth > 0
        x: reading.width
        width: visible ? root.page.dockedWidth + 1 : 0
        height: root.height
        color: Qt.rgba(1, 1, 1, 0.02)
        Rectangle { width: 1; height: parent.height; color: Theme.hairline }
        NoteDetailAskColumn {
            x: 1
            width: parent.width - 1
            height: parent.height
            page: root.page
        }
    }

    // The ask bar of narrow pages.
    NoteDetailAskBar {
        objectName: "askBar"
        visible: root.page.askBarShown
        anchors.horizontalCenter: reading.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 20
        width: Math.min(520, reading.width - 80)
        askKey: root.page.askKey
        onClicked: root.page.askBarClicked()
    }

    // The floating Ask column.
    Item {
        anchors.fill: parent
        visible: root.page.floatingShown
        Rectangle {
            anchors.fill: parent
            color: Qt.rgba(0, 0, 0, 0.3)
            TapHandler { onTapped: root.page.closeAsk() }
        }
        Rectangle {
            objectName: "floatingAsk"
            anchors.right: parent.right
            width: root.page.floatingWidth
            height: parent.height
            color: Qt.rgba(24 / 255, 24 / 255, 28 / 255, 0.97)
            Rectangle { width: 1; height: parent.height; color: Theme.hairline }
            NoteDetailAskColumn {
                x: 1
                width: parent.width - 1
                height: parent.height
                page: root.page
                closable: true
            }
        }
    }

    NoteDetailDialogs {
        anchors.fill: parent
        page: root.page
    }

    Shortcut {
        sequence: "Escape"
        enabled: root.page.askOpen
        onActivated: root.page.escape()
    }
}
