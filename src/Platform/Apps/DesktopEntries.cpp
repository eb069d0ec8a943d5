/*
 * Parses desktop entries and matches them with windows. forWindow() first asks byId() for an exact
 * id, which tries the direct file before the scan; the looser matches go through all(), which
 * scans the folders once and keeps the list in m_all. Const methods fill that cache without a
 * lock, so one object belongs to one thread. Entries installed after the scan are found only by
 * byId()'s direct lookup.
 */
#include "Platform/Apps/DesktopEntries.h"

#include "Platform/Apps/AppIcons.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSet>

namespace Velto::Platform::Apps {

QHash<QString, QString> readDesktopEntry(const QString &path)
{
    QHash<QString, QString> keys;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return keys;
    bool inEntry = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            // Other groups, such as a desktop action's, have a Name and Exec of their own, which
            // must not mix with the entry's.
            inEntry = line == u"[Desktop Entry]";
            continue;
        }
        if (!inEntry)
            continue;
        const qsizetype eq = line.indexOf(u'=');
        // Splits at the first '=', so "Exec=env A=1 app" keeps "env A=1 app" as its value. Lines
        // without a key are dropped, and the first of duplicate keys stands.
        if (eq > 0) {
            const QString key = line.left(eq).trimmed();
            if (!keys.contains(key))
                keys.insert(key, line.mid(eq + 1).trimmed());
        }
    }
    return keys;
}

DesktopEntries::DesktopEntries(QStringList dataDirs, QLocale locale)
    : m_dataDirs(std::move(dataDirs)), m_locale(std::move(locale))
{
}

QString DesktopEntries::localized(const QHash<QString, QString> &entry, const QString &key, const QLocale &locale)
{
    // "de_DE" and then "de"; the C locale has no localised keys.
    const QString full = locale.name();
    const QString language = full.section(u'_', 0, 0);
    for (const QString &tag : {full, language}) {
        if (tag.isEmpty() || tag == u"C")
            continue;
        const auto it = entry.constFind(key + u'[' + tag + u']');
        // An empty translation counts as missing, so the next tag or the plain key answers.
        if (it != entry.constEnd() && !it->isEmpty())
            return *it;
    }
    return entry.value(key);
}

DesktopEntry DesktopEntries::read(const QString &id, const QString &path) const
{
    const QHash<QString, QString> keys = readDesktopEntry(path);
    DesktopEntry entry;
    entry.id = id;
    entry.name = localized(keys, QStringLiteral("Name"), m_locale);
    entry.icon = keys.value(QStringLiteral("Icon"));
    entry.startupWMClass = keys.value(QStringLiteral("StartupWMClass"));
    // The program is Exec's first word; field codes and arguments follow.
    const QString exec = keys.value(QStringLiteral("Exec"));
    // An Exec of "/usr/bin/foo" in quotes followed by %U gives foo: first word, quotes removed,
    // folder cut off.
    entry.program = QFileInfo(exec.section(u' ', 0, 0, QString::SectionSkipEmpty).remove(u'"')).fileName();
    entry.hidden = keys.value(QStringLiteral("NoDisplay")) == u"true"
                   || keys.value(QStringLiteral("Hidden")) == u"true";
    return entry;
}

std::optional<DesktopEntry> DesktopEntries::byId(const QString &id) const
{
    QString plain = id;
    if (plain.endsWith(QStringLiteral(".desktop")))
        plain.chop(8);
    // The id becomes part of a file path, so one with a slash gets neither the direct lookup nor
    // the scan.
    if (!isSafeAppId(plain))
        return std::nullopt;
    // "a-b-c" may also be "a/b-c" or "a/b/c" under a subfolder: those are
    // found by the scan.
    for (const QString &dir : m_dataDirs) {
        const QString path = dir + QStringLiteral("/applications/") + plain + QStringLiteral(".desktop");
        if (QFileInfo::exists(path))
            return read(plain, path);
    }
    for (const DesktopEntry &entry : all())
        if (entry.id == plain)
            return entry;
    return std::nullopt;
}

const QList<DesktopEntry> &DesktopEntries::all() const
{
    if (m_all)
        return *m_all;
    // Set before the scan, so that a scan that finds nothing is remembered too.
    m_all.emplace();
    QSet<QString> seen;
    for (const QString &dir : m_dataDirs) {
        const QString base = dir + QStringLiteral("/applications");
        QDirIterator it(base, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        QStringList paths;
        while (it.hasNext())
            paths << it.next();
        // Sorting also settles clashes within one folder: "a-b/c" and "a/b-c" both become "a-b-c",
        // and "a-b/c" sorts first and is kept.
        paths.sort(); // the file system's order is no order
        for (const QString &path : paths) {
            QString id = QDir(base).relativeFilePath(path);
            id.chop(8);
            id.replace(u'/', u'-');
            // Folders come in order of precedence, so an entry in an earlier one masks its
            // namesake later, even when it is marked hidden.
            if (seen.contains(id))
                continue;
            seen.insert(id);
            m_all->append(read(id, path));
        }
    }
    return *m_all;
}

std::optional<DesktopEntry> DesktopEntries::forWindow(const QString &desktopId, const QString &instance,
                                                      const QString &wmClass, const QString &executable) const
{
    if (!desktopId.isEmpty())
        if (auto entry = byId(desktopId))
            return entry;
    const QString program = QFileInfo(executable).fileName();
    const auto same = [](const QString &a, const QString &b) {
        // Without the empty check, an entry with no StartupWMClass would match a window with no
        // class.
        return !a.isEmpty() && a.compare(b, Qt::CaseInsensitive) == 0;
    };
    const QList<DesktopEntry> &entries = all();
    for (const DesktopEntry &entry : entries)
        if (same(entry.startupWMClass, wmClass) || same(entry.startupWMClass, instance))
            return entry;
    // The class is tried against all entries before the instance, and that before the program.
    // Class "nautilus" finds "org.gnome.Nautilus" by its last dotted part.
    for (const QString &name : {wmClass, instance, program})
        for (const DesktopEntry &entry : entries)
            if (same(name, entry.id) || same(name, entry.id.section(u'.', -1)))
                return entry;
    // Weakest evidence, so it comes last: several entries may run one program, and the first in
    // scan order is taken.
    for (const DesktopEntry &entry : entries)
        if (same(entry.program, program))
            return entry;
    return std::nullopt;
}

} // namespace Velto::Platform::Apps
