#pragma once

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtDBus/QDBusConnection>

#include <optional>

namespace Velto::Platform {

/// The folder a file chooser opens in: the user's Documents folder (made
/// when the desktop names one that isn't there yet), else the home folder.
QString documentsFolder();

/// How the file dialogs ask.
struct ChooserOptions {
    /// False: Qt's own dialog only, never the portal nor the desktop's
    /// (tests drive that one).
    bool native = true;
    /// The bus the portal is asked on; empty: the session bus.
    QString portalBus;
    /// The folder the chooser opens in; empty: documentsFolder().
    QString folder;
};

/// The desktop's file chooser through the XDG desktop portal
/// (org.freedesktop.portal.FileChooser): the desktop draws its own dialog,
/// in a sandbox too. Modal like a dialog's exec(): each call runs an event
/// loop until the portal answers.
class PortalFileChooser {
public:
    /// Over the session bus, or over the bus at `busAddress` (tests).
    PortalFileChooser();
    explicit PortalFileChooser(const QString &busAddress);

    /// What the user chose: the files (nullopt: cancelled).
    using Choice = std::optional<QList<QUrl>>;

    /// Several existing files. `filters` are name filters as Qt writes them
    /// ("Text (*.txt *.md)"). Nullopt when there is no portal to ask, or
    /// one too old to open in `folder` (the caller shows another dialog).
    std::optional<Choice> openFiles(const QString &title, const QStringList &filters, const QString &folder);
    /// One file to save, `name` proposed in `folder`.
    std::optional<Choice> saveFile(const QString &title, const QString &name, const QString &filter,
                                   const QString &folder);

    /// A window identifier for the portal ("x11:<hex id>"), or empty.
    static QString parentWindow();

private:
    /// The portal's FileChooser version; none when it doesn't say.
    std::optional<uint> interfaceVersion();
    std::optional<Choice> ask(const QString &method, const QString &title, QVariantMap options);

    QDBusConnection m_bus;
};

} // namespace Velto::Platform
