#pragma once

#include <QtCore/QHash>
#include <QtCore/QLocale>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace Velto::Platform::Apps {

/// The keys of a desktop entry's [Desktop Entry] group, read by the
/// desktop-entry rules (one key=value a line, '#' comments, localised keys
/// are other keys), not as an INI file: QSettings would treat ',', ';' and
/// quotes as syntax. Empty when the file can't be read.
QHash<QString, QString> readDesktopEntry(const QString &path);

/// An installed application's desktop entry.
struct DesktopEntry {
    QString id;   ///< the desktop-file id, without ".desktop"
    QString name; ///< Name in the given language
    QString icon;
    QString startupWMClass;
    QString program;     ///< the file name of Exec's program
    bool hidden = false; ///< NoDisplay or Hidden: not shown in menus
};

/// The desktop entries under the XDG data folders ("applications/", its
/// subfolders joined with '-'); the first folder that holds an id wins.
class DesktopEntries {
public:
    explicit DesktopEntries(QStringList dataDirs, QLocale locale = QLocale::system());

    std::optional<DesktopEntry> byId(const QString &id) const;
    /// The entry of a window's application: the one its desktop id names,
    /// else the one whose StartupWMClass is its WM_CLASS class or instance,
    /// else the one whose id (or the id's last dotted part) is the class,
    /// the instance or the executable's name, else the one whose Exec runs
    /// that executable; names compared without regard to case.
    std::optional<DesktopEntry> forWindow(const QString &desktopId, const QString &instance, const QString &wmClass,
                                          const QString &executable) const;

    /// The value of `key` for `locale`: key[ll_CC], then key[ll], then key.
    static QString localized(const QHash<QString, QString> &entry, const QString &key, const QLocale &locale);

private:
    DesktopEntry read(const QString &id, const QString &path) const;
    const QList<DesktopEntry> &all() const;

    QStringList m_dataDirs;
    QLocale m_locale;
    mutable std::optional<QList<DesktopEntry>> m_all;
};

} // namespace Velto::Platform::Apps
