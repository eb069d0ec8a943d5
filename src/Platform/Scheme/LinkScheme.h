#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <optional>

namespace Velto::Platform {

/// Which application the desktop hands velto:// links to.
class LinkScheme {
public:
    virtual ~LinkScheme() = default;
    /// The desktop entry of this app ("app.velto.Velto.desktop").
    virtual QString desktopId() const = 0;
    /// Whether this app is installed with a desktop entry that declares the
    /// scheme; a build run from its folder is not.
    virtual bool runningFromInstalledApp() const = 0;
    /// The desktop entry that opens velto:// links now, if any.
    virtual QCoro::Task<std::optional<QString>> defaultHandler() = 0;
    /// Makes this app the handler of velto:// links. Failures are dropped.
    virtual QCoro::Task<> makeDefaultHandler() = 0;
};

/// The freedesktop way: a desktop entry with MimeType=x-scheme-handler/velto
/// and xdg-mime to read and set the default; without xdg-mime, the user's
/// mimeapps.list in `configDir` ($XDG_CONFIG_HOME when empty) directly.
class XdgLinkScheme final : public LinkScheme {
public:
    explicit XdgLinkScheme(QString configDir = {}, bool useXdgMime = true)
        : m_configDir(std::move(configDir)), m_useXdgMime(useXdgMime)
    {
    }

    QString desktopId() const override;
    bool runningFromInstalledApp() const override;
    QCoro::Task<std::optional<QString>> defaultHandler() override;
    QCoro::Task<> makeDefaultHandler() override;

private:
    QString mimeappsPath() const;
    QString m_configDir;
    bool m_useXdgMime;
};

} // namespace Velto::Platform
