#include "Platform/Scheme/InstanceChannel.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QFileSystemWatcher>
#include <QtCore/QLoggingCategory>
#include <QtCore/QPointer>
#include <QtCore/QStandardPaths>
#include <QtCore/QTimer>
#include <QtNetwork/QLocalServer>
#include <QtNetwork/QLocalSocket>

#include <algorithm>

#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcChannel, "velto.channel")

namespace Velto::Platform {

namespace {
constexpr int kWaitMs = 2000;
constexpr int kFirstRetryMs = 250;
constexpr int kLastRetryMs = 60'000;
const QByteArray kOpen = "open ";
const QByteArray kReopen = "reopen";
const QByteArray kDictate = "dictate";
const QByteArray kOk = "ok";
const QByteArray kRefused = "refused";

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

bool InstanceChannel::asksToDictate(const QStringList &arguments)
{
    return arguments.indexOf(QLatin1String(dictateArgument), 1) > 0;
}

InstanceChannel::Forwarded InstanceChannel::forward(const QStringList &arguments, const QString &name)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(kWaitMs) || !peerIsThisUser(socket))
        return Forwarded::NoInstance;
    const std::optional<QUrl> link = linkIn(arguments);
    const QByteArray message = (link                       ? kOpen + link->toEncoded()
                                : asksToDictate(arguments) ? kDictate
                                                           : kReopen)
                               + '\n';
    // An instance runs: a message it can't take must not start a second app.
    if (message.size() > kMaxMessage)
        return Forwarded::Refused;
    socket.write(message);
    if (!socket.waitForBytesWritten(kWaitMs))
        return Forwarded::NoInstance;
    // The running app answers once it has taken the message.
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(kWaitMs))
            return Forwarded::NoInstance;
    }
    const QByteArray answer = socket.readLine(64).trimmed();
    if (answer == kOk)
        return Forwarded::Taken;
    return answer == kRefused ? Forwarded::Refused : Forwarded::NoInstance;
}

InstanceChannel::Message InstanceChannel::parseMessage(const QByteArray &bytes)
{
    using Kind = Message::Kind;
    const qsizetype end = bytes.indexOf('\n');
    if (end < 0)
        return {bytes.size() >= kMaxMessage ? Kind::Refused : Kind::Incomplete, {}};
    if (end + 1 > kMaxMessage)
        return {Kind::Refused, {}};
    const QByteArray line = bytes.left(end).trimmed();
    if (line == kReopen)
        return {Kind::Reopen, {}};
    if (line == kDictate)
        return {Kind::Dictate, {}};
    if (line.startsWith(kOpen)) {
        const QUrl url = QUrl::fromEncoded(line.mid(kOpen.size()), QUrl::StrictMode);
        if (url.isValid() && url.scheme() == u"velto")
            return {Kind::Open, url};
    }
    return {Kind::Refused, {}};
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
    if (!m_server->listen(m_name))
        return false;
    m_retryMs = 0;
    watchFile();
    return true;
}

void InstanceChannel::watchFile()
{
    // QLocalServer closes itself and removes its socket when accepting
    // fails, without a signal; left so, every later start would be a second
    // app. The removal is what the file system reports.
    if (!m_fileWatch) {
        m_fileWatch = new QFileSystemWatcher(this);
        connect(m_fileWatch, &QFileSystemWatcher::fileChanged, this, &InstanceChannel::watch);
    }
    const QString file = m_server->fullServerName();
    // A socket made again is a new file: the old watch followed the old one.
    if (!m_fileWatch->files().isEmpty())
        m_fileWatch->removePaths(m_fileWatch->files());
    if (m_fileWatch->addPath(file)) {
        if (m_poll)
            m_poll->stop();
        return;
    }
    // No watch to be had (the user's inotify watches used up): look each
    // second instead, as nothing else would bring the listener back.
    qCWarning(lcChannel) << "the instance channel can't watch its socket file; looking at it each second";
    if (!m_poll) {
        m_poll = new QTimer(this);
        m_poll->setInterval(1000);
        connect(m_poll, &QTimer::timeout, this, &InstanceChannel::watch);
    }
    m_poll->start();
}

void InstanceChannel::watch()
{
    if (m_server->isListening() && QFileInfo::exists(m_server->fullServerName()))
        return;
    qCWarning(lcChannel) << "the instance channel stopped listening; listening again";
    m_server->close();
    if (listen())
        return;
    // Still out of descriptors, say, or another instance took the name:
    // try again later, less often the longer it fails.
    m_retryMs = m_retryMs == 0 ? kFirstRetryMs : std::min(m_retryMs * 2, kLastRetryMs);
    QTimer::singleShot(m_retryMs, this, &InstanceChannel::watch);
}

void InstanceChannel::accept()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsThisUser(*socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        take(socket);
    }
}

void InstanceChannel::take(QLocalSocket *socket)
{
    m_open.removeAll(nullptr);
    while (m_open.size() >= kMaxConnections) {
        QPointer<QLocalSocket> oldest = m_open.takeFirst();
        if (oldest) {
            oldest->abort();
            oldest->deleteLater();
        }
    }
    m_open.append(socket);

    QPointer<QLocalSocket> guard(socket);
    // A client that sends half a message, or nothing, is not waited for.
    QTimer::singleShot(kConnectionDeadlineMs, socket, [guard] {
        if (guard) {
            guard->abort();
            guard->deleteLater();
        }
    });
    connect(socket, &QLocalSocket::readyRead, this, [this, guard] {
        if (!guard)
            return;
        const Message message = parseMessage(guard->peek(kMaxMessage + 1));
        if (message.kind == Message::Kind::Incomplete)
            return;
        guard->readAll();
        guard->write(message.kind == Message::Kind::Refused ? kRefused + '\n' : kOk + '\n');
        guard->flush();
        guard->disconnectFromServer();
        if (message.kind == Message::Kind::Reopen)
            emit reopenRequested();
        else if (message.kind == Message::Kind::Dictate)
            emit dictateRequested();
        else if (message.kind == Message::Kind::Open)
            emit urlReceived(message.url);
    });
}

} // namespace Velto::Platform

#include "moc_InstanceChannel.cpp"
