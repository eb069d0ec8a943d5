import QtQuick
import Velto.App
import Velto.Dictation.Page

// The Dictation page in the shell, made by the page Loader the first time it
// is shown (its types compile then) with the root object (shellApp) and the
// record button's room (fabRoom) in place.
DictationPage {
    required property AppModel shellApp
    property real fabRoom: 0
    host: shellApp ? shellApp.dictationPageHost : null
}
