import QtQuick
import Velto.App
import Velto.Integrations

// The Integrations page in the shell, made by the page Loader the first time
// it is shown (its types compile then) with the root object (shellApp) and
// the record button's room (fabRoom) in place.
IntegrationsPage {
    required property AppModel shellApp
    property real fabRoom: 0
    store: shellApp ? shellApp.integrations : null
    host: shellApp ? shellApp.applicationHost : null
}
