import QtQuick
import Velto.App
import Velto.Update

// The welcome after an update, in the shell or over the first run, made by
// its Loader only when there is one to show (its types compile then) with
// the root object in place.
UpdateWelcome {
    required property AppModel shellApp
    model: shellApp ? shellApp.updateWelcome : null
}
