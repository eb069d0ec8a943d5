#include "Platform/FileReveal/FileReveal.h"

#include "Platform/UrlOpener.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QLoggingCategory>
#include <QtCore/QUrl>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCallWatcher>
#include <QtDBus/QDBusPendingReply>

Q_LOGGING_CATEGORY(lcReveal, "velto.platform.reveal")

namespace Velto::Platform {

DbusFileReveal::DbusFileReveal(UrlOpener &opener, QString busName)
    : m_opener(opener)
    , m_busName(std::move(busName))
{
}

void DbusFileReveal::reveal(const QString &path)
{
    const QString clean = QDir::cleanPath(path);
    const QUrl item = QUrl::fromLocalFile(clean);
    const QUrl parent = QUrl::fromLocalFile(QFileInfo(clean).absolutePath());
    UrlOpener *opener = &m_opener;
    const QDBusConnection bus = m_busName.isEmpty() ? QDBusConnection::sessionBus()
                                                    : QDBusConnection(m_busName);
    if (!bus.isConnected()) {
        opener->open(parent);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{item.toString(QUrl::FullyEncoded)} << QString();
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kReplyWaitMs));
    // The opener outlives every reveal: both belong to the process's services.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [opener, parent](QDBusPendingCallWatcher *w) {
        if (w->isError()) {
            qCInfo(lcReveal) << "no file manager answered:" << w->error().name() << "; opening the folder";
            opener->open(parent);
        }
        w->deleteLater();
    });
}

} // namespace Velto::Platform
