#include "Platform/Scheme/InstanceChannel.h"

#include <QtCore/QDir>
#include <QtCore/QPointer>
#include <QtNetwork/QLocalServer>
#include <QtNetwork/QLocalSocket>

#include <unistd.h>

namespace Velto::Platform {

namespace {
constexpr qsizetype kMaxMessage = 16 * 1024;
constexpr int kWaitMs = 2000;
const QByteArray kOpen = "open ";
const QByteArray kReopen = "reopen";
} // namespace

InstanceChannel::InstanceChannel(QString name, QObject *parent) : QObject(parent), m_name(std::move(name)) {}

InstanceChannel::~InstanceChannel() = default;

QString InstanceChannel::defaultName()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(runtime).exists())
        return runtime + QStringLiteral("/velto-instance");
    return QStringLiteral("velto-instance-%1").arg(::getuid());
}

std::optional<QUrl> InstanceChannel::linkIn(const QStringList &arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QUrl url(arguments.at(i), QUrl::StrictMode);
        if (url.isValid() && url.scheme() == u"velto")
            return url;
    }
    return std::nullopt;
}

bool InstanceChannel::forward(const QStringList &arguments, const QString &name)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(kWaitMs))
        return false;
    const std::optional<QUrl> link = linkIn(arguments);
    const QByteArray message = (link ? kOpen + link->toEncoded() : kReopen) + '\n';
    if (message.size() > kMaxMessage)
        return false;
    socket.write(message);
    if (!socket.waitForBytesWritten(kWaitMs))
        return false;
    // The running app answers once it has taken the message.
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(kWaitMs))
            return false;
    }
    return socket.readLine().trimmed() == "ok";
}

bool InstanceChannel::isListening() const
{
    return m_server && m_server->isListening();
}

bool InstanceChannel::listen()
{
    if (isListening())
        return true;
    if (!m_server) {
        m_server = new QLocalServer(this);
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(m_server, &QLocalServer::newConnection, this, &InstanceChannel::accept);
    }
    // Listening with access options replaces a socket file that is there,
    // so ask first whether someone answers on it; if not, a crash left it.
    QLocalSocket probe;
    probe.connectToServer(m_name);
    if (probe.waitForConnected(500))
        return false;
    QLocalServer::removeServer(m_name);
    return m_server->listen(m_name);
}

void InstanceChannel::accept()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QPointer<QLocalSocket> guard(socket);
        connect(socket, &QLocalSocket::readyRead, this, [this, guard] {
            if (!guard)
                return;
            if (!guard->canReadLine()) {
                if (guard->bytesAvailable() > kMaxMessage)
                    guard->abort();
                return;
            }
            const QByteArray line = guard->readLine(kMaxMessage).trimmed();
            guard->write("ok\n");
            guard->flush();
            guard->disconnectFromServer();
            if (line == kReopen) {
                emit reopenRequested();
            } else if (line.startsWith(kOpen)) {
                const QUrl url = QUrl::fromEncoded(line.mid(kOpen.size()), QUrl::StrictMode);
                if (url.isValid() && url.scheme() == u"velto")
                    emit urlReceived(url);
            }
        });
    }
}

} // namespace Velto::Platform
