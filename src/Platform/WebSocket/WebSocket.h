#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <memory>

namespace Velto::Platform {

/// Why a socket failed, already classified. The URL (which may carry a
/// token) is never part of it.
struct WebSocketError {
    enum class Kind {
        Offline, ///< no route to the peer: host not found, refused, network down, connection lost
        Timeout, ///< the network timed out
        Dropped, ///< anything else: the peer closed with a code, refused the handshake, ...
    };
    Kind kind = Kind::Dropped;
    /// The peer's close code, 0 unless a close frame came.
    int closeCode = 0;
    /// The socket error's number, -1 when there is none.
    int errorCode = -1;

    /// For log lines: "offline", "timeout" or the close code / error number.
    QString code() const;
    bool operator==(const WebSocketError &) const = default;
};

/// The largest message, and frame, a socket takes in: far above any speech
/// turn. A larger one ends the socket (failed(), close code 1009) before it
/// is read into memory.
inline constexpr qint64 kMaxIncomingMessageBytes = 1024 * 1024;

/// One client WebSocket. Everything happens on the thread that made it.
/// After close() or abort() it reports nothing more.
class WebSocket : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~WebSocket() override = default;

    /// Opens `url` (its query may hold a token; no header carries one).
    virtual void open(const QUrl &url) = 0;
    /// Sends one frame; true when it was handed to a connected socket.
    virtual QCoro::Task<bool> sendText(QString text) = 0;
    virtual QCoro::Task<bool> sendBinary(QByteArray bytes) = 0;
    /// Closes with 1000 (normal closure) and no reason.
    virtual void close() = 0;
    /// Drops the connection at once, without a close handshake.
    virtual void abort() = 0;
    /// The close code the peer sent, 0 unless a close frame came.
    virtual int closeCode() const = 0;

signals:
    void opened();
    void textReceived(const QString &text);
    void binaryReceived(const QByteArray &bytes);
    /// Once per socket: it failed or the peer closed it.
    void failed(const Velto::Platform::WebSocketError &error);
};

/// Makes client sockets (the system's, or a test's double).
class WebSockets {
public:
    virtual ~WebSockets() = default;
    virtual std::unique_ptr<WebSocket> create() = 0;
};

/// Sockets over QWebSocket (TLS through QSslSocket).
class SystemWebSockets final : public WebSockets {
public:
    std::unique_ptr<WebSocket> create() override;
};

} // namespace Velto::Platform

Q_DECLARE_METATYPE(Velto::Platform::WebSocketError)
