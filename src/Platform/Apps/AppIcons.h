#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QImage>

#include <optional>

namespace Velto::Platform::Apps {

/// Application ids come from service data: only plain names
/// ([A-Za-z0-9._-]+, not starting with a dot) may reach a file lookup.
bool isSafeAppId(const QString &appId);

/// The icons of installed applications.
class AppIcons {
public:
    virtual ~AppIcons() = default;
    /// The icon of the installed application `appId`, when there is one.
    virtual std::optional<QImage> icon(const QString &appId) = 0;
};

/// Linux: the application's desktop entry ("applications/<id>.desktop"
/// under the XDG data folders, first found wins) names its icon, which is
/// an absolute file or a name in the icon theme.
class DesktopEntryIcons final : public AppIcons {
public:
    /// `dataDirs` are searched in order; by default the user's and the
    /// system's XDG data folders.
    explicit DesktopEntryIcons(QStringList dataDirs = defaultDataDirs());

    std::optional<QImage> icon(const QString &appId) override;
    /// The "Icon" key of `appId`'s desktop entry; empty when there is no
    /// entry, no key, or the id is not plain.
    QString iconName(const QString &appId) const;

    static QStringList defaultDataDirs();

private:
    QStringList m_dataDirs;
};

} // namespace Velto::Platform::Apps
