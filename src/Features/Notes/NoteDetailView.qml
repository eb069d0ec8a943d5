import QtQuick
import QtQuick.Controls.Basic
import Velto.Design
import Velto.Notes
import Velto.NotesBody
import Velto.NotesPage

// Its rows' parts reach the view's ids from a Loader; Qt 6.4 refuses to load
// bound components through a Loader, so they stay unbound and the linter is
// told their outer ids resolve.
// qmllint disable unqualified

// An opened note: one list for the whole reading column (header, state
// block, player bar, tabs, then the tab's rows), the Ask column docked or
// floating, and the dialogs over the centre. What shows is NoteDetailPage's.
Item {
    id: root
    property var summary: ({})
    /// What the notes page works with.
    required property NotesPageHost host
    property string tab: "Notes"
    property bool renaming: false
    property bool findOpen: false
    property string find: ""
    property bool findFocus: false
    property bool dialogOpen: false
    property string backLabel: "All notes"
    property string workspaceName: ""
    property bool inWorkspace: false
    /// Room the shell's record button takes at the bottom-right corner.
    property real recordButtonRoom: root.page.recordButtonRoom
    signal back()
    signal deleteAsked()
    signal copyAsked()
    /// The page asks the host to change its bound values.
    signal renamingEdited(bool value)
    signal dialogOpenEdited(bool value)
    signal tabEdited(string value)
    signal findOpenEdited(bool value)
    signal findEdited(string value)
    signal findFocusEdited(bool value)

    readonly property NoteDetailPage page: NoteDetailPage {
        objectName: "noteDetailPage"
        host: root.host
        noteId: root.summary && root.summary.id ? root.summary.id : ""
        width: root.width
        tab: root.tab
        header.renaming: root.renaming
        findOpen: root.findOpen
        find: root.find
        workspaceName: root.workspaceName
        inWorkspace: root.inWorkspace
        onDeleteAsked: root.deleteAsked()
        onCopyAsked: root.copyAsked()
        onBack: root.back()
        onFindStateChanged: {
            if (findOpen !== root.findOpen)
                root.findOpenEdited(findOpen)
            if (find !== root.find)
                root.findEdited(find)
        }
    }
    Connections {
        target: root.page.header
        function onChanged() {
            if (root.page.header.renaming !== root.renaming)
                root.renamingEdited(root.page.header.renaming)
        }
    }
    Connections {
        target: root.page.sheets
        function onDialogOpenChanged() { root.dialogOpenEdited(root.page.sheets.dialogOpen) }
    }
    /// Where a notice over the page goes: centred on the reading, left of
    /// the docked column's divider, above the ask bar's strip.
    readonly property real readingWidth: reading.width
    readonly property real noticeLift: root.height - reading.height
    readonly property real columnWidth: Math.min(720, reading.width - 80)
    readonly property real columnX: 40 + Math.max(0, (reading.width - 80 - 720) / 2)

    /// The find bar's place in the list while its row is built.
    property Item findSlot: null

    /// Brings a transcript turn to the middle of the reading column,
    /// easing over `ms` (none: at once).
    function centreTurn(turn, ms) {
        const row = page.rowOfTurn(turn)
        if (row < 0)
            return
        scroll.stop()
        const from = reading.contentY
        reading.positionViewAtIndex(row, ListView.Center)
        const to = reading.contentY
        if (!ms || Theme.reduceMotion || from === to)
            return
        reading.contentY = from
        scroll.from = from
        scroll.to = to
        scroll.duration = ms
        scroll.start()
    }
    function closeFind() {
        root.page.closeFind()
        findBar.dropFocus()
    }

    Component.onDestruction: page.leave()

    ListView {
        id: reading
        objectName: "noteReading"
        x: 0
        width: root.width - (root.page.dockedWidth > 0 ? root.page.dockedWidth + 1 : 0)
        // The ask bar has a strip of its own below the reading, over none of it.
        height: root.height - askBar.shown * (askBar.height + 18 + 8)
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
            required property bool now
            required property string marked
            required property string tip
            required property bool isYou
            required property var body
            /// Space above the row (the tabs keep theirs from the player bar).
            required property int lead
            width: ListView.view.width
            height: loader.item ? row.lead + (loader.item as Item).implicitHeight : 0
            Loader {
                id: loader
                x: root.columnX
                y: row.lead
                width: root.columnWidth
                sourceComponent: row.kind === "header" ? headerPart
                                : row.kind === "state" ? statePart
                                : row.kind === "player" ? playerPart
                                : row.kind === "tabs" ? tabsPart
                                : row.kind === "turn" ? turnPart
                                : row.kind === "find" ? findPart
                                : row.kind === "transcriptFoot" ? footPart : notesPart
                onLoaded: (item as Item).width = Qt.binding(() => loader.width)
            }
            Component {
                id: turnPart
                // 6 between turns; the row's box reaches 10 into the margins.
                Item {
                    implicitHeight: turnRow.implicitHeight + 6
                    TurnRow {
                        id: turnRow
                        x: -10
                        width: parent.width + 20
                        name: row.name
                        isYou: row.isYou
                        words: row.words
                        hasStart: row.hasStart
                        startMs: row.startMs
                        startText: row.startText
                        now: row.now
                        marked: row.marked
                        tip: row.tip
                        onPlay: ms => root.page.play(ms)
                    }
                }
            }
            Component {
                id: findPart
                // Where the find bar sits while the list is at the top; the
                // bar itself stays built (and keeps its focus) above the list.
                Item {
                    implicitHeight: findBar.implicitHeight + 14
                    Component.onCompleted: root.findSlot = row
                    Component.onDestruction: if (root.findSlot === row) root.findSlot = null
                }
            }
            // A row of the notes tab.
            Component {
                id: notesPart
                NotesTabRow {
                    kind: row.kind
                    body: row.body
                    currentMs: root.page.currentMs
                    actionItems: root.page.actionItems
                    clock: root.page.noteClock
                    onPlay: ms => root.page.play(ms)
                    onTabAction: key => root.page.notesTabAction(key)
                    onCopySummary: root.page.copySummary()
                    onReadTranscript: root.tabEdited("Transcript")
                }
            }
        }
        NumberAnimation {
            id: scroll
            target: reading
            property: "contentY"
            easing: Theme.easeOut
        }
    }

    // The transcript's find bar: in its row at the top of the transcript,
    // pinned to the top of the reading column once that row scrolls away.
    Rectangle {
        id: findBack
        visible: findBar.visible && findBar.pinned
        x: 0
        y: 0
        width: reading.width
        height: findBar.height + 16
        color: Qt.rgba(24 / 255, 24 / 255, 28 / 255, 0.97)
        Hairline { anchors.bottom: parent.bottom; width: parent.width }
    }
    TranscriptFindBar {
        id: findBar
        objectName: "findBar"
        visible: root.page.findOpen && root.page.tabsShown && root.tab === "Transcript"
        // Where its row is now; none when the row scrolled away and was let go.
        readonly property real slotY: root.findSlot ? root.findSlot.y - reading.contentY : -1
        readonly property bool pinned: slotY < 8
        x: root.columnX
        y: Math.max(8, slotY)
        model: root.page.transcript
        onEdited: text => root.page.editFind(text)
        onCloseRequested: root.closeFind()
        onFieldFocusedChanged: if (fieldFocused !== root.findFocus) root.findFocusEdited(fieldFocused)
        onVisibleChanged: if (visible && root.findFocus) focusField()
    }
    onFindFocusChanged: if (findFocus && findBar.visible) findBar.focusField()

    Connections {
        target: root.page.transcript
        function onScrollRequested(turn, responseMs) { root.centreTurn(turn, responseMs) }
    }
    // The find marks take the design's colours.
    Binding {
        target: root.page.transcript
        property: "markColor"
        value: Theme.primary.toString()
    }
    Binding {
        target: root.page.transcript
        property: "currentMarkBackground"
        value: Theme.alpha(Theme.primary, 0.35).toString()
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
            implicitHeight: 22 + playerView.implicitHeight
            NotePlayerBarView {
                id: playerView
                objectName: "notePlayerBar"
                y: 22
                width: parent.width
                bar: root.page.playerBar
            }
        }
    }
    Component {
        id: footPart
        // How the speakers were told apart.
        Column {
            objectName: "transcriptFoot"
            topPadding: 12
            spacing: 6
            Hairline { width: parent.width }
            Item { width: 1; height: 4 } // 10 below the line in all, with the spacing
            Text {
                width: parent.width
                visible: text.length > 0
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: root.page.transcript.foot
                color: Theme.tertiary
                font: Theme.vtCaption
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
            recordButtonRoom: root.recordButtonRoom
        }
    }

    // The ask bar of narrow pages; it comes up from the bottom edge, fading.
    NoteDetailAskBar {
        id: askBar
        objectName: "askBar"
        property real shown: root.page.askBarShown ? 1 : 0
        Behavior on shown { enabled: !Theme.reduceMotion; NumberAnimation { duration: 220; easing: Theme.easeOut } }
        visible: root.page.askBarShown || shown > 0
        opacity: shown
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 18 - (1 - shown) * (height + 18)
        // Centred, but clear of the shell's record button at the corner.
        width: Math.min(520, reading.width - 24 - root.recordButtonRoom)
        x: Math.min((reading.width - width) / 2, reading.width - root.recordButtonRoom - width)
        askKey: root.page.askKey
        onClicked: root.page.askBarClicked()
    }

    // The floating Ask column: the scrim fades, the column slides in from
    // the trailing edge.
    Item {
        id: floating
        property real shown: root.page.floatingShown ? 1 : 0
        Behavior on shown { enabled: !Theme.reduceMotion; NumberAnimation { duration: 220; easing: Theme.easeOut } }
        anchors.fill: parent
        visible: root.page.floatingShown || shown > 0
        Rectangle {
            anchors.fill: parent
            color: Qt.rgba(0, 0, 0, 0.3)
            opacity: floating.shown
            TapHandler { onTapped: root.page.closeAsk() }
        }
        Rectangle {
            objectName: "floatingAsk"
            x: parent.width - width * floating.shown
            width: root.page.floatingWidth
            height: parent.height
            color: Qt.rgba(24 / 255, 24 / 255, 28 / 255, 0.97)
            Rectangle { width: 1; height: parent.height; color: Theme.hairline }
            NoteDetailAskColumn {
                x: 1
                width: parent.width - 1
                height: parent.height
                page: root.page
                recordButtonRoom: root.recordButtonRoom
                closable: true
            }
        }
    }

    NoteDetailDialogs {
        objectName: "noteDialogs"
        anchors.fill: parent
        page: root.page
    }

    Shortcut {
        sequence: "Escape"
        enabled: root.page.askOpen
        onActivated: root.page.escape()
    }
}
