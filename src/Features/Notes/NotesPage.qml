import QtQuick
import Velto.Design
import Velto.Shell
import Velto.NotesPage

// The notes page: the searchable grid, or one opened note; the keys, the
// delete confirmation and the error line over it. The state lives in
// NotesPageModel.
Item {
    id: root
    /// What the page works with (stores, services, the window's navigation).
    required property NotesPageHost host
    /// The workspace an opened note's sharing names.
    property bool inWorkspace: false
    property string workspaceName: ""
    /// Room the shell's record button takes at the bottom-right corner,
    /// margins included; wider while it is the Stop pill.
    property real recordButtonRoom: 76
    readonly property NotesPageModel model: NotesPageModel {
        objectName: "notesPageModel"
        host: root.host
        width: Math.min(root.width - 80, 1180)
    }
    objectName: "NotesPage"

    Component.onCompleted: model.appear()
    Component.onDestruction: model.disappear()

    Item {
        id: list
        anchors.fill: parent
        visible: opacity > 0
        opacity: root.model.noteOpen ? 0 : 1
        Behavior on opacity { NumberAnimation { duration: 150 } }

        // The title block is the list's first part: scrolled down, it
        // goes up with the cards rather than staying over them. Qt 6.4
        // cannot make a bound header component, so it stays unbound and
        // the linter is told its outer ids resolve.
        // qmllint disable unqualified
        NotesGridView {
            id: grid
            objectName: "notesGrid"
            x: 40 + Math.max(0, (root.width - 80 - 1180) / 2)
            width: Math.min(root.width - 80, 1180)
            height: root.height
            topMargin: 40
            bottomMargin: 104
            page: root.model
            header: Item {
                width: grid.width
                height: Math.max(pageTitle.implicitHeight, search.implicitHeight + 4) + 32
                PageHeader {
                    id: pageTitle
                    width: parent.width - search.width - 20
                    title: "Notes"
                    subtitle: "Every conversation, transcribed and summarised"
                }
                NotesPageSearchField {
                    id: search
                    anchors.right: parent.right
                    y: 4
                    width: 260
                    page: root.model
                }
            }
        }
        // qmllint enable unqualified
    }

    // The opened note is a file of its own, named here only by its address,
    // so its views compile the first time a note opens; it reads the rest
    // from this page, its one typed required property.
    Loader {
        id: noteView
        anchors.fill: parent
        active: root.model.noteOpen
        visible: active
        readonly property real readingWidth: item ? item.readingWidth : root.width // qmllint disable type
        readonly property real noticeLift: item ? item.noticeLift : 0 // qmllint disable type
        Component.onCompleted: setSource("OpenedNoteView.qml", { notesPage: root })
    }

    NotesPageDeleteSheet {
        anchors.fill: parent
        page: root.model
    }

    NoticeLine {
        objectName: "notesErrorLine"
        // Over an open note: on its reading, clear of the docked column's
        // divider and the ask bar.
        x: (noteView.readingWidth - width) / 2
        anchors.bottom: parent.bottom
        anchors.bottomMargin: noteView.noticeLift
        line: root.model.lineText !== "" ? root.model.lineText : null
        isError: root.model.lineIsError
        onClear: root.model.dismissError()
    }

    RevealFailedLine {
        objectName: "revealFailedLine"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 48
        host: root.host
    }

    // The page's keys; each exists only in the states its flag allows.
    Shortcut { sequence: "Ctrl+F"; onActivated: root.model.findKey() }
    Shortcut { sequences: ["Alt+Left", "Ctrl+["]; enabled: root.model.keyBack; onActivated: root.model.backKey() }
    Shortcut { sequence: "Down"; enabled: root.model.keyMove; onActivated: root.model.move(1) }
    Shortcut { sequence: "Up"; enabled: root.model.keyMove; onActivated: root.model.move(-1) }
    Shortcut { sequence: "Ctrl+T"; enabled: root.model.keyNote; onActivated: root.model.toggleTab() }
    Shortcut { sequence: "Ctrl+Shift+C"; enabled: root.model.keyNote; onActivated: root.model.copyOpened() }
    Shortcut { sequence: "Ctrl+O"; enabled: root.model.keyNote; onActivated: root.model.openWebOfOpened() }
    Shortcut { sequence: "Ctrl+R"; enabled: root.model.keyRename; onActivated: root.model.renameKey() }
    Shortcut { sequence: "Ctrl+Backspace"; enabled: root.model.keyDelete; onActivated: root.model.deleteKey() }
    Shortcut { sequence: "Space"; enabled: root.model.keySpace; onActivated: root.model.spaceKey() }
}
