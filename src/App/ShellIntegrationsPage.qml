import QtQuick
import Velto.App
import Velto.Integrations

// The Integrations page in the shell, made by the page Loader the first time
// it is shown (its types compile then) with its shell in place.
IntegrationsPage {
    /// The shell showing this page: its model and the record button's room.
    required property AppShell appShell
    readonly property ShellModel shellModel: appShell ? appShell.shell : null
    store: shellModel ? shellModel.integrations : null
    host: shellModel ? shellModel.applicationHost : null
}
