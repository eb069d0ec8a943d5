import QtQuick
import Velto.App
import Velto.Workspace

// The workspace admin dashboard in the shell, made by the page Loader the
// first time it is shown (its types compile then) with its shell in place.
AdminDashboard {
    /// The shell showing this page: the app and the record button's room.
    required property AppShell appShell
    readonly property AppModel shellApp: appShell ? appShell.app : null
    store: shellApp ? shellApp.workspace : null
    onOpenNote: id => { if (shellApp) shellApp.openMemberNote(id) }
}
