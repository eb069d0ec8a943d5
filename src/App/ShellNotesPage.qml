import QtQuick
import Velto.App
import Velto.NotesPage

// The notes page in the shell, made by the page Loader the first time it is
// shown (its types compile then) with its shell in place.
NotesPage {
    /// The shell showing this page: its model and the record button's room.
    required property AppShell appShell
    readonly property ShellModel shellModel: appShell ? appShell.shell : null
    host: shellModel ? shellModel.notesHost : null
    inWorkspace: !!shellModel && shellModel.workspace.inWorkspace
    workspaceName: shellModel ? shellModel.workspace.name : ""
    recordButtonRoom: appShell ? appShell.fabRoom : 0
}
