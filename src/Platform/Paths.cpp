/*
 * Works out the app's three folders, from the user's environment or below a given root, and
 * creates them on request; building a Paths touches no disk.
 */
#include "Platform/Paths.h"

#include <QtCore/QDir>

namespace Velto::Platform {

namespace {
// An unset, empty or relative value gives the fallback: XDG_STATE_HOME=state yields .local/state
// under the home folder.
QString xdg(const char *variable, const QString &fallbackUnderHome)
{
    const QString value = qEnvironmentVariable(variable);
    // The XDG rules ignore relative paths in these variables.
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return value;
    return QDir::homePath() + u'/' + fallbackUnderHome;
}
} // namespace

Paths Paths::system()
{
    return Paths{
        xdg("XDG_DATA_HOME", QStringLiteral(".local/share")) + QStringLiteral("/Velto"),
        xdg("XDG_STATE_HOME", QStringLiteral(".local/state")) + QStringLiteral("/Velto/logs"),
        xdg("XDG_CONFIG_HOME", QStringLiteral(".config")) + QStringLiteral("/Velto"),
    };
}

Paths Paths::under(const QString &root)
{
    return Paths{root + QStringLiteral("/data/Velto"), root + QStringLiteral("/state/Velto/logs"),
                 root + QStringLiteral("/config/Velto")};
}

bool Paths::ensureExist() const
{
    QDir dir;
    // A folder that already exists counts as made; the first failure leaves the later ones
    // untried.
    return dir.mkpath(dataDir) && dir.mkpath(logsDir) && dir.mkpath(configDir);
}

} // namespace Velto::Platform
