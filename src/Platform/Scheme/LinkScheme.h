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
/// and xdg-mime to read and set the default.
class XdgLinkScheme final : public LinkScheme {
public:
    QString desktopId() const override;
    bool runningFromInstalledApp() const override;
    QCoro::Task<std::optional<QString>> defaultHandler() override;
    QCoro::Task<> makeDefaultHandler() override;
};

} // namespace Velto::Platform
