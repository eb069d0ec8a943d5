import QtQuick
import Velto.App
import Velto.Settings

// The Settings page in the shell, made by the page Loader the first time it
// is shown (its types compile then) with the root object (shellApp) and the
// record button's room (fabRoom) in place.
SettingsPage {
    required property AppModel shellApp
    property real fabRoom: 0
    host: shellApp ? shellApp.settingsHost : null
}
