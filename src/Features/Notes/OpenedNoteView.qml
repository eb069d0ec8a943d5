import QtQuick
import Velto.NotesPage

// The opened note on the notes page, made by the page's Loader the first
// time a note opens (its views compile then, not with the page) with the
// page in place. Its state lives in the page's model; what the view edits
// goes back there.
NoteDetailView {
    required property NotesPage notesPage
    readonly property NotesPageModel notes: notesPage ? notesPage.model : null

    host: notesPage ? notesPage.host : null
    inWorkspace: !!notesPage && notesPage.inWorkspace
    workspaceName: notesPage ? notesPage.workspaceName : ""
    recordButtonRoom: notesPage ? notesPage.recordButtonRoom : 76
    summary: notes ? notes.opened : ({})
    tab: notes ? notes.tab : "Notes"
    renaming: notes ? notes.renaming : false
    findOpen: notes ? notes.findOpen : false
    find: notes ? notes.find : ""
    findFocus: notes ? notes.findFocus : false
    dialogOpen: notes ? notes.dialogOpen : false
    backLabel: notes ? notes.backLabel : "All notes"
    onBack: if (notes) notes.back()
    onDeleteAsked: if (notes) notes.askDelete(notes.openID)
    onCopyAsked: if (notes) notes.copyOpened()
    onRenamingEdited: value => { if (notes) notes.renaming = value }
    onDialogOpenEdited: value => { if (notes) notes.dialogOpen = value }
    onTabEdited: value => { if (notes) notes.tab = value }
    onFindOpenEdited: value => { if (notes) notes.findOpen = value }
    onFindEdited: value => { if (notes) notes.find = value }
    onFindFocusEdited: value => { if (notes) notes.findFocus = value }
}
