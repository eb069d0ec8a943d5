#include "Platform/Scheme/InstanceChannel.h"

#include <QtCore/QDir>
#include <QtCore/QPointer>
#include <QtCore/QStandardPaths>
#include <QtNetwork/QLocalServer>
#include <QtNetwork/QLocalSocket>

#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

namespace Velto::Platform {

namespace {
constexpr qsizetype kMaxMessage = 16 * 1024;
constexpr int kWaitMs = 2000;
const QByteArray kOpen = "open ";
const QByteArray kReopen = "reopen";

// The other end runs as this user: the link carries a one-time sign-in code.
bool peerIsThisUser(const QLocalSocket &socket)
{
    ucred credentials{};
    socklen_t length = sizeof(credentials);
    if (getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == ::getuid();
}
} // namespace

InstanceChannel::InstanceChannel(QString name, QObject *parent) : QObject(parent), m_name(std::move(name)) {}

InstanceChannel::~InstanceChannel() = default;

QString InstanceChannel::defaultName()
{
    // $XDG_RUNTIME_DIR, or a private folder Qt makes and checks (mode 0700,
    // owned by this user) when it is unset; never a name in the shared /tmp.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return (runtime.isEmpty() ? QDir::homePath() + QStringLiteral("/.velto") : runtime)
           + QStringLiteral("/velto-instance");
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
    if (!socket.waitForConnected(kWaitMs) || !peerIsThisUser(socket))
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
        if (!peerIsThisUser(*socket)) {
            socket->abort();
            continue;
        }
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
