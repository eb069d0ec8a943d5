/*
 * Switches starting at login on and off through a single desktop entry in the folder given to the
 * constructor. The file is the only state: enabled() parses it on every call, enable() writes it
 * whole with the command passed through execValue(), and disable() deletes it.
 */
#include "Platform/Autostart/Autostart.h"

#include "Platform/Files/SaveFile.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QStandardPaths>

#include <algorithm>

namespace Velto::Platform {

XdgAutostart::XdgAutostart(QString autostartDir, QString command)
    : m_dir(std::move(autostartDir)), m_command(std::move(command))
{
}

QString XdgAutostart::defaultAutostartDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::ConfigLocation) + QStringLiteral("/autostart");
}

QString XdgAutostart::entryPath() const
{
    return m_dir + QStringLiteral("/velto.desktop");
}

bool XdgAutostart::enabled() const
{
    QFile file(entryPath());
    // A missing or unreadable entry counts as off.
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray &line : lines) {
        const QByteArray t = line.trimmed();
        // Either line turns the entry off while the file stays in place. Trimming lets files with
        // CRLF line ends match too.
        if (t == "Hidden=true" || t == "X-GNOME-Autostart-enabled=false")
            return false;
    }
    return true;
}

QString XdgAutostart::execValue(const QStringList &arguments)
{
    // The characters that make the Exec rules ask for quotes.
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QStringList parts;
    for (const QString &argument : arguments) {
        QString part = argument;
        // An empty argument needs quotes, or it would vanish between the joining spaces.
        const bool quote = part.isEmpty() || std::any_of(part.cbegin(), part.cend(), [](QChar c) {
                               return reserved.contains(c) || c == u'\r';
                           });
        if (quote) {
            QString escaped;
            for (QChar c : part) {
                if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
                    escaped += u'\\';
                escaped += c;
            }
            part = u'"' + escaped + u'"';
        }
        part.replace(u'%', QStringLiteral("%%"));
        parts << part;
    }
    // The string escapes of every value, applied last.
    QString value;
    // Runs over the finished, quoted text, so backslashes added above are doubled as well: a$b
    // becomes "a\$b" and then "a\\$b", and a single backslash in an argument ends up as four.
    for (QChar c : parts.join(u' ')) {
        switch (c.unicode()) {
        case '\\': value += QStringLiteral("\\\\"); break;
        case '\n': value += QStringLiteral("\\n"); break;
        case '\r': value += QStringLiteral("\\r"); break;
        case '\t': value += QStringLiteral("\\t"); break;
        default: value += c;
        }
    }
    return value;
}

std::optional<QString> XdgAutostart::enable()
{
    if (!QDir().mkpath(m_dir))
        return QStringLiteral("The folder %1 can't be created.").arg(m_dir);
    // Quoted for the Exec rules, so a path with spaces, quotes or line
    // breaks runs as the one program it names and adds no lines of its own.
    const QByteArray entry = "[Desktop Entry]\nType=Application\nName=Velto\nExec=" + execValue({m_command}).toUtf8()
                             + "\nX-GNOME-Autostart-enabled=true\nNoDisplay=true\n";
    return saveFile(entryPath(), entry);
}

std::optional<QString> XdgAutostart::disable()
{
    QFile file(entryPath());
    // No entry is already the wanted result, so turning it off twice succeeds.
    if (file.exists() && !file.remove())
        return file.errorString();
    return std::nullopt;
}

} // namespace Velto::Platform
