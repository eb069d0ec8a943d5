#pragma once

#include "Platform/WebSocket/WebSocket.h"

#include <QtCore/QList>
#include <QtCore/QPointer>

#include <coroutine>
#include <optional>
#include <variant>

namespace Velto::Platform::Sim {

/// A socket a test drives by hand: it records what the client opened, sent
/// and how it ended, and the test makes the peer speak or fail. Sends answer
/// at once with sendResult, or wait while holdSends is set until the test
/// calls releaseSends().
class SimWebSocket final : public WebSocket {
    Q_OBJECT
public:
    struct Sent {
        bool binary = false;
        QByteArray bytes; ///< UTF-8 for text frames
        bool operator==(const Sent &) const = default;
    };

    using WebSocket::WebSocket;
    /// A held send still waiting ends with false.
    ~SimWebSocket() override { releaseSends(false); }

    /// Opens at once.
    void open(const QUrl &url) override
    {
        m_url = url;
        emit opened();
    }
    QCoro::Task<bool> sendText(QString text) override;
    QCoro::Task<bool> sendBinary(QByteArray bytes) override;
    void close() override;
    void abort() override
    {
        m_aborted = true;
        m_done = true;
    }
    int closeCode() const override { return m_peerCloseCode; }

    // What the client did.
    QUrl url() const { return m_url; }
    const QList<Sent> &sent() const { return m_sent; }
    QStringList sentTexts() const;
    QList<QByteArray> sentBinary() const;
    /// 1000 once the client closed, none before.
    std::optional<int> closedWith() const { return m_closedWith; }
    bool aborted() const { return m_aborted; }

    // The peer.
    void receiveText(const QString &text)
    {
        if (!m_done)
            emit textReceived(text);
    }
    void receiveBinary(const QByteArray &bytes)
    {
        if (!m_done)
            emit binaryReceived(bytes);
    }
    /// Fails the socket; `closeCode` is what closeCode() reads afterwards.
    void fail(WebSocketError::Kind kind, int closeCode = 0, int errorCode = -1);

    bool sendResult = true;
    bool holdSends = false;
    /// Ends every held send with `result` (in order).
    void releaseSends(bool result = true);
    int heldSends() const { return int(m_held.size()); }

private:
    struct HeldSend;
    QCoro::Task<bool> deliver(Sent frame);

    QUrl m_url;
    QList<Sent> m_sent;
    std::optional<int> m_closedWith;
    bool m_aborted = false;
    bool m_done = false;
    int m_peerCloseCode = 0;
    QList<std::pair<std::coroutine_handle<>, bool *>> m_held;
};

/// Makes SimWebSockets and keeps each one the client made, in order.
class SimWebSockets final : public WebSockets {
public:
    std::unique_ptr<WebSocket> create() override;
    /// Sockets made so far; entries are null once the client dropped them.
    QList<QPointer<SimWebSocket>> sockets() const { return m_sockets; }
    SimWebSocket *last() const { return m_sockets.isEmpty() ? nullptr : m_sockets.last().data(); }
    int count() const { return int(m_sockets.size()); }

private:
    QList<QPointer<SimWebSocket>> m_sockets;
};

} // namespace Velto::Platform::Sim
