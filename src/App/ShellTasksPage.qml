import QtQuick
import Velto.App
import Velto.Tasks

// The Tasks page in the shell, made by the page Loader the first time it is
// shown (its types compile then) with its shell in place.
TasksPage {
    /// The shell showing this page: its model and the record button's room.
    required property AppShell appShell
    readonly property ShellModel shellModel: appShell ? appShell.shell : null
    host: shellModel ? shellModel.tasksHost : null
    cursors: shellModel ? shellModel.cursors : null
}
