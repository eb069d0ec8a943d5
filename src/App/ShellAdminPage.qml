import QtQuick
import Velto.App
import Velto.Workspace

// The workspace admin dashboard in the shell, made by the page Loader the
// first time it is shown (its types compile then) with its shell in place.
AdminDashboard {
    /// The shell showing this page: its model and the record button's room.
    required property AppShell appShell
    readonly property ShellModel shellModel: appShell ? appShell.shell : null
    store: shellModel ? shellModel.workspace : null
    onOpenNote: id => { if (shellModel) shellModel.openMemberNote(id) }
}
