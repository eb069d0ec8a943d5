/*
 * Shows a path in the desktop's file manager through a D-Bus call, with opening the parent folder
 * as the fallback. reveal() does not wait for the reply: a watcher receives it later from the
 * event loop, and an error there starts openFolder(). The same coroutine starts straight away when
 * the bus is not connected. The caller's callback runs only when this fallback fails too.
 */
#include "Platform/FileReveal/FileReveal.h"

#include "Core/Async/Tasks.h"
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

namespace {

// The folder through the desktop's opener, waiting for its answer.
QCoro::Task<> openFolder(UrlOpener *opener, QUrl folder, FileReveal::Failed failed)
{
    const bool opened = co_await opener->openChecked(folder);
    if (!opened) {
        qCInfo(lcReveal) << "nothing opened the folder either";
        if (failed)
            failed();
    }
}

} // namespace

DbusFileReveal::DbusFileReveal(UrlOpener &opener, QString busName) : m_opener(opener), m_busName(std::move(busName)) {}

void DbusFileReveal::reveal(const QString &path, Failed failed)
{
    // Cleaning drops a trailing slash, which decides the parent below: /a/b/ would give /a/b, the
    // folder itself, while /a/b gives /a.
    const QString clean = QDir::cleanPath(path);
    const QUrl item = QUrl::fromLocalFile(clean);
    const QUrl parent = QUrl::fromLocalFile(QFileInfo(clean).absolutePath());
    UrlOpener *opener = &m_opener;
    const QDBusConnection bus = m_busName.isEmpty() ? QDBusConnection::sessionBus() : QDBusConnection(m_busName);
    if (!bus.isConnected()) {
        spawn(openFolder(opener, parent, std::move(failed)));
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                                       QStringLiteral("/org/freedesktop/FileManager1"),
                                                       QStringLiteral("org.freedesktop.FileManager1"),
                                                       QStringLiteral("ShowItems"));
    call << QStringList{item.toString(QUrl::FullyEncoded)} << QString();
    // No reply within kReplyWaitMs ends the call as an error, so a silent file manager leads to
    // the fallback just like a missing one.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kReplyWaitMs));
    // The opener outlives every reveal: both belong to the process's services.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [opener, parent, failed = std::move(failed)](QDBusPendingCallWatcher *w) {
                         if (w->isError()) {
                             qCInfo(lcReveal)
                                 << "no file manager answered:" << w->error().name() << "; opening the folder";
                             spawn(openFolder(opener, parent, failed));
                         }
                         // The watcher has no parent, so it must free itself; deleteLater() waits
                         // until its own signal has been handled.
                         w->deleteLater();
                     });
}

} // namespace Velto::Platform
