import QtQuick
import Velto.App
import Velto.Settings

// The Settings page in the shell, made by the page Loader the first time it
// is shown (its types compile then) with its shell in place.
SettingsPage {
    /// The shell showing this page: the app and the record button's room.
    required property AppShell appShell
    readonly property AppModel shellApp: appShell ? appShell.app : null
    host: shellApp ? shellApp.settingsHost : null
}
