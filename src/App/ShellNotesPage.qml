import QtQuick
import Velto.App
import Velto.NotesPage

// The notes page in the shell, made by the page Loader the first time it is
// shown (its types compile then) with the root object (shellApp) and the
// record button's room (fabRoom) in place.
NotesPage {
    required property AppModel shellApp
    property real fabRoom: 0
    host: shellApp ? shellApp.notesHost : null
    inWorkspace: !!shellApp && shellApp.workspace.inWorkspace
    workspaceName: shellApp ? shellApp.workspace.name : ""
    recordButtonRoom: fabRoom
}
