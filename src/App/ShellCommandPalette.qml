import QtQuick
import Velto.App
import Velto.Command

// The command palette in the shell, made by its Loader the first time it
// opens (its types compile then) with the shell's model (shellModel) in place.
CommandPalette {
    required property ShellModel shellModel
    store: shellModel ? shellModel.command : null
    // The store's close does nothing when its own key closed it first.
    onClose: if (shellModel) shellModel.command.close()
}
