#pragma once

#include "Platform/WebSocket/WebSocket.h"

#include <QtNetwork/QAbstractSocket>

class QWebSocket;

namespace Velto::Platform {

/// The one table from Qt's socket errors to a classified failure.
/// `reachedPeer`: the TCP connection was made (so a "refused" is the peer
/// refusing the handshake, e.g. an expired token, not the network).
WebSocketError classifySocketError(QAbstractSocket::SocketError error, bool reachedPeer, int closeCode);

/// A client socket over QWebSocket. QWebSocket's closeCode() reads 1000
/// before any close frame and its sends have no per-message completion, so
/// this tracks whether a close frame came and answers a send from the bytes
/// queued and the socket's state.
class QtWebSocket final : public WebSocket {
    Q_OBJECT
public:
    explicit QtWebSocket(QObject *parent = nullptr);
    ~QtWebSocket() override;

    void open(const QUrl &url) override;
    QCoro::Task<bool> sendText(QString text) override;
    QCoro::Task<bool> sendBinary(QByteArray bytes) override;
    void close() override;
    void abort() override;
    int closeCode() const override;

private:
    void fail(QAbstractSocket::SocketError error);
    void peerGone();

    QWebSocket *m_socket;
    bool m_done = false; // closed or aborted by us, or failed
    bool m_reachedPeer = false;
    bool m_connected = false; // the handshake completed
    bool m_closing = false;   // close() sent a close frame
    bool m_errorSeen = false; // an error came before the disconnect
    int m_closeCode = 0;
};

} // namespace Velto::Platform
