/*
 * Turns an application id into an icon image: the id becomes a desktop-entry path, the entry's
 * Icon value is read, and that value is loaded as a file or from the icon theme. A step that finds
 * nothing ends in no image.
 */
#include "Platform/Apps/AppIcons.h"

#include "Platform/Apps/DesktopEntries.h"

#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>
#include <QtGui/QIcon>

namespace Velto::Platform::Apps {

bool isSafeAppId(const QString &appId)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9._-]+$"));
    return plain.match(appId).hasMatch() && !appId.startsWith(u'.');
}

DesktopEntryIcons::DesktopEntryIcons(QStringList dataDirs) : m_dataDirs(std::move(dataDirs)) {}

QStringList DesktopEntryIcons::defaultDataDirs()
{
    return QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
}

QString DesktopEntryIcons::iconName(const QString &appId) const
{
    if (!isSafeAppId(appId))
        return {};
    const QString relative = QStringLiteral("/applications/") + appId + QStringLiteral(".desktop");
    for (const QString &dir : m_dataDirs) {
        const QString path = dir + relative;
        // The first entry found ends the search even when it has no Icon key.
        if (QFileInfo::exists(path))
            return readDesktopEntry(path).value(QStringLiteral("Icon"));
    }
    return {};
}

std::optional<QImage> DesktopEntryIcons::icon(const QString &appId)
{
    const QString name = iconName(appId);
    if (name.isEmpty())
        return std::nullopt;
    const QIcon icon = QFileInfo(name).isAbsolute() ? QIcon(name) : QIcon::fromTheme(name);
    if (icon.isNull())
        return std::nullopt;
    const QImage image = icon.pixmap(128, 128).toImage();
    // An icon made from a file that can't be loaded need not be null itself; its empty pixmap
    // shows the failure.
    if (image.isNull())
        return std::nullopt;
    return image;
}

} // namespace Velto::Platform::Apps
