import QtQuick
import Velto.App
import Velto.Update

// The welcome after an update, in the shell or over the first run, made by
// its Loader only when there is one to show (its types compile then) with
// the shell's model in place.
UpdateWelcome {
    required property ShellModel shellModel
    model: shellModel ? shellModel.updateWelcome : null
}
