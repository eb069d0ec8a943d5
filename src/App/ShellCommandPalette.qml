import QtQuick
import Velto.App
import Velto.Command

// The command palette in the shell, made by its Loader the first time it
// opens (its types compile then) with the root object (shellApp) in place.
CommandPalette {
    required property AppModel shellApp
    store: shellApp ? shellApp.command : null
    // The store's close does nothing when its own key closed it first.
    onClose: if (shellApp) shellApp.command.close()
}
