import QtQuick
import Velto.Command

// The command palette in the shell, made by its Loader the first time it
// opens (its types compile then) with the root object in place.
CommandPalette {
    // The store's close does nothing when its own key closed it first.
    onClose: if (app) app.command.close()
}
