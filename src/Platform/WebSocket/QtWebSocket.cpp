#include "Platform/WebSocket/QtWebSocket.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QTimer>
#include <QtWebSockets/QWebSocket>

namespace Velto::Platform {

WebSocketError classifySocketError(QAbstractSocket::SocketError error, bool reachedPeer, int closeCode)
{
    using E = QAbstractSocket::SocketError;
    using K = WebSocketError::Kind;
    K kind = K::Dropped;
    switch (error) {
    case E::HostNotFoundError:
    case E::RemoteHostClosedError:
    case E::NetworkError: kind = K::Offline; break;
    case E::ConnectionRefusedError:
        // QWebSocket reports a refused handshake (an HTTP status instead of
        // the upgrade) as a refused connection: that is the peer saying no,
        // not the network being away.
        kind = reachedPeer ? K::Dropped : K::Offline;
        break;
    case E::SocketTimeoutError: kind = K::Timeout; break;
    default: break;
    }
    WebSocketError out;
    out.kind = kind;
    out.closeCode = closeCode;
    out.errorCode = error == E::UnknownSocketError ? -1 : int(error);
    return out;
}

QtWebSocket::QtWebSocket(QObject *parent)
    : WebSocket(parent), m_socket(new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this))
{
    m_socket->setMaxAllowedIncomingFrameSize(quint64(kMaxIncomingMessageBytes));
    m_socket->setMaxAllowedIncomingMessageSize(quint64(kMaxIncomingMessageBytes));
    connect(m_socket, &QWebSocket::connected, this, &WebSocket::opened);
    connect(m_socket, &QWebSocket::textMessageReceived, this, [this](const QString &text) {
        if (!m_done)
            emit textReceived(text);
    });
    connect(m_socket, &QWebSocket::binaryMessageReceived, this, [this](const QByteArray &bytes) {
        if (!m_done)
            emit binaryReceived(bytes);
    });
    // The handshake request going out means the TCP connection was made.
    connect(m_socket, &QWebSocket::bytesWritten, this, [this] { m_reachedPeer = true; });
    connect(m_socket, &QWebSocket::connected, this, [this] { m_reachedPeer = m_connected = true; });
    connect(m_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, &QtWebSocket::fail);
    connect(m_socket, &QWebSocket::disconnected, this, &QtWebSocket::peerGone);
}

QtWebSocket::~QtWebSocket()
{
    m_done = true;
    disconnect(m_socket, nullptr, this, nullptr);
    if (m_closing && m_socket->state() != QAbstractSocket::UnconnectedState) {
        // Closed with a close frame: let it finish its closing handshake
        // (the frame is still in the write buffer), bounded, on its own.
        m_socket->setParent(nullptr);
        connect(m_socket, &QWebSocket::disconnected, m_socket, &QObject::deleteLater);
        QTimer::singleShot(std::chrono::seconds(2), m_socket, [socket = m_socket] {
            socket->abort();
            socket->deleteLater();
        });
        return;
    }
    m_socket->abort();
}

void QtWebSocket::open(const QUrl &url)
{
    m_socket->open(url);
}

void QtWebSocket::fail(QAbstractSocket::SocketError error)
{
    m_errorSeen = true;
    if (m_done)
        return;
    m_done = true;
    WebSocketError out = classifySocketError(error, m_reachedPeer, 0);
    if (error == QAbstractSocket::ConnectionRefusedError && m_reachedPeer) {
        // A refused handshake: the peer's HTTP status says more than Qt's
        // error number (401 for a token it does not take).
        static const QRegularExpression status(QStringLiteral(R"(status code: (\d{3})\b)"));
        const auto match = status.match(m_socket->errorString());
        if (match.hasMatch())
            out.errorCode = match.captured(1).toInt();
    }
    emit failed(out);
}

void QtWebSocket::peerGone()
{
    if (m_done)
        return;
    if (!m_connected) {
        // A connection that never opened reports why through error(),
        // which Qt may emit after the disconnect: give it one loop turn.
        QTimer::singleShot(0, this, [this] {
            if (!m_done) {
                m_done = true;
                emit failed(classifySocketError(QAbstractSocket::UnknownSocketError, m_reachedPeer, 0));
            }
        });
        return;
    }
    // A disconnect without an error before it is the peer's close frame:
    // only then is QWebSocket's close code the peer's.
    m_done = true;
    if (!m_errorSeen)
        m_closeCode = int(m_socket->closeCode());
    WebSocketError error;
    error.kind = WebSocketError::Kind::Dropped;
    error.closeCode = m_closeCode;
    error.errorCode = -1;
    emit failed(error);
}

QCoro::Task<bool> QtWebSocket::sendText(QString text)
{
    if (m_done || m_socket->state() != QAbstractSocket::ConnectedState)
        co_return false;
    const qint64 expected = text.toUtf8().size();
    co_return m_socket->sendTextMessage(text) == expected;
}

QCoro::Task<bool> QtWebSocket::sendBinary(QByteArray bytes)
{
    if (m_done || m_socket->state() != QAbstractSocket::ConnectedState)
        co_return false;
    co_return m_socket->sendBinaryMessage(bytes) == bytes.size();
}

void QtWebSocket::close()
{
    if (m_done && m_socket->state() == QAbstractSocket::UnconnectedState)
        return;
    m_done = true;
    m_closing = true;
    m_socket->close(QWebSocketProtocol::CloseCodeNormal, QString());
}

void QtWebSocket::abort()
{
    m_done = true;
    m_socket->abort();
}

int QtWebSocket::closeCode() const
{
    return m_closeCode;
}

} // namespace Velto::Platform

#include "moc_QtWebSocket.cpp"
