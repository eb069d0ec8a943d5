import QtQuick
import Velto.App
import Velto.Tasks

// The Tasks page in the shell, made by the page Loader the first time it is
// shown (its types compile then) with its shell in place.
TasksPage {
    /// The shell showing this page: the app and the record button's room.
    required property AppShell appShell
    readonly property AppModel shellApp: appShell ? appShell.app : null
    host: shellApp ? shellApp.tasksHost : null
    cursors: shellApp ? shellApp.cursors : null
}
