import QtQuick
import Velto.App
import Velto.Workspace

// The workspace members page in the shell, made by the page Loader the first
// time it is shown (its types compile then) with the shell's model (shellModel)
// and the record button's room (fabRoom) in place.
MembersPage {
    /// The shell showing this page: its model and the record button's room.
    required property AppShell appShell
    readonly property ShellModel shellModel: appShell ? appShell.shell : null
    store: shellModel ? shellModel.workspace : null
}
