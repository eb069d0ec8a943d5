import QtQuick
import Velto.Design
import Velto.NotesPage

// The confirmation before a note is deleted, over the whole page: the
// design system's question, so it keeps the keyboard (Cancel has the
// focus; Delete only takes Return once Tab has reached it).
ConfirmDialog {
    id: root
    property NotesPageModel page: null
    readonly property bool open: page ? page.deletePending : false

    objectName: "deleteCard"
    // The question drawn: the open one, kept while it fades out. Its action
    // names the note, as closing forgets which one was asked about.
    property var drawnAsk: null
    onOpenChanged: {
        if (!open)
            return
        const id = root.page.deleteId
        root.drawnAsk = Looks.confirmation(root.page.deleteTitle, root.page.deleteText, "Delete",
                                           () => root.page.confirmDeleteOf(id))
    }

    visible: opacity > 0
    opacity: open ? 1 : 0
    Behavior on opacity { NumberAnimation { duration: 150 } }
    enabled: open
    ask: drawnAsk
    onClose: if (root.page) root.page.cancelDelete()
}
