/*
 * Turns start at login on and off by writing or removing one desktop entry file. No state is
 * cached: each operation goes to the file at entryPath(), so a change made by another program
 * shows in the next status(). Registering and unregistering report failure as text and success as
 * nullopt.
 */
#include "Platform/LoginItem/LoginItem.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QSaveFile>
#include <QtCore/QStandardPaths>

namespace Velto::Platform {

XdgAutostartLoginItem::XdgAutostartLoginItem(QString autostartDir, QString command)
    : m_dir(std::move(autostartDir)), m_command(std::move(command))
{
}

QString XdgAutostartLoginItem::defaultAutostartDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::ConfigLocation) + QStringLiteral("/autostart");
}

QString XdgAutostartLoginItem::entryPath() const
{
    return m_dir + QStringLiteral("/velto.desktop");
}

LoginItem::Status XdgAutostartLoginItem::status() const
{
    QFile file(entryPath());
    // A missing entry and one that can't be opened both read as not registered.
    if (!file.open(QIODevice::ReadOnly))
        return Status::notRegistered;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray &line : lines) {
        const QByteArray t = line.trimmed();
        // One such line anywhere in the file is enough to count as off; trimming also drops the
        // carriage return of a CRLF ending.
        if (t == "Hidden=true" || t == "X-GNOME-Autostart-enabled=false")
            return Status::notRegistered;
    }
    return Status::enabled;
}

std::optional<QString> XdgAutostartLoginItem::registerItem()
{
    if (!QDir().mkpath(m_dir))
        return QStringLiteral("The folder %1 can't be created.").arg(m_dir);
    // The command is quoted for the desktop entry's Exec rules, so a path
    // with spaces or quotes runs as the one program it names.
    QString quoted = m_command;
    quoted.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\"")).replace(u'`', QStringLiteral("\\`")).replace(u'$', QStringLiteral("\\$"));
    const QByteArray entry = "[Desktop Entry]\nType=Application\nName=Velto\nExec=\"" + quoted.toUtf8()
                             + "\"\nX-GNOME-Autostart-enabled=true\nNoDisplay=true\n";
    // QSaveFile writes to a temporary file and replaces the entry at commit(), so a failed write
    // leaves the former entry as it was.
    QSaveFile file(entryPath());
    if (!file.open(QIODevice::WriteOnly) || file.write(entry) < 0 || !file.commit())
        return file.errorString();
    return std::nullopt;
}

std::optional<QString> XdgAutostartLoginItem::unregisterItem()
{
    QFile file(entryPath());
    // An entry that is already gone counts as success, so a repeated call does no harm.
    if (file.exists() && !file.remove())
        return file.errorString();
    return std::nullopt;
}

} // namespace Velto::Platform
