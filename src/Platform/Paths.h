#pragma once

#include <QtCore/QString>

namespace Velto::Platform {

/// Where the app keeps its files. The system form follows the XDG base
/// directories; tests build one under a temporary folder.
struct Paths {
    QString dataDir;   ///< application data: $XDG_DATA_HOME/Velto
    QString logsDir;   ///< logs: $XDG_STATE_HOME/Velto/logs
    QString configDir; ///< configuration (user defaults): $XDG_CONFIG_HOME/Velto

    /// The XDG locations of the current user, with the standard fallbacks
    /// (~/.local/share, ~/.local/state, ~/.config) for unset variables.
    static Paths system();
    /// Everything under one root folder (tests).
    static Paths under(const QString &root);

    /// Creates the folders that do not exist yet; false when one can't be made.
    bool ensureExist() const;
};

} // namespace Velto::Platform
