#include "Platform/Apps/AppIcons.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>
#include <QtGui/QIcon>

namespace Velto::Platform::Apps {

namespace {
// The value of `key` in the [Desktop Entry] group, read by the desktop-entry
// rules (one key=value a line, '#' comments, localised keys are other keys),
// not as an INI file: QSettings would treat ',', ';' and quotes as syntax.
QString entryValue(const QString &path, QLatin1StringView key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    bool inEntry = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            inEntry = line == u"[Desktop Entry]";
            continue;
        }
        if (!inEntry)
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0 && QStringView(line).left(eq).trimmed() == key)
            return line.mid(eq + 1).trimmed();
    }
    return {};
}
} // namespace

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
        if (QFileInfo::exists(path))
            return entryValue(path, QLatin1StringView("Icon"));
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
    if (image.isNull())
        return std::nullopt;
    return image;
}

} // namespace Velto::Platform::Apps
