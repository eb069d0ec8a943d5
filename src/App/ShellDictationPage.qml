import QtQuick
import Velto.App
import Velto.Dictation.Page

// The Dictation page in the shell, made by the page Loader the first time it
// is shown (its types compile then) with its shell in place.
DictationPage {
    /// The shell showing this page: its model and the record button's room.
    required property AppShell appShell
    readonly property ShellModel shellModel: appShell ? appShell.shell : null
    host: shellModel ? shellModel.dictationPageHost : null
}
