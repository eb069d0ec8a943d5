#pragma once

#include "Platform/WebSocket/WebSocket.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <coroutine>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace Velto {

/// A client WebSocket read by pulling: incoming messages queue up and
/// `co_await next()` takes them one at a time, or learns that the socket
/// failed. Main thread only. A reader waiting when the object goes away
/// gets `Gone` (later, from the event loop, never inside the destructor).
/// Frames sent before the handshake has ended wait for it: audio flows from
/// the moment a recording starts, before the service has answered.
class LiveSocket : public QObject {
    Q_OBJECT
public:
    struct Received {
        enum class Kind { Text, Binary, Failed, Gone };
        Kind kind = Kind::Gone;
        QString text;
        QByteArray bytes;
        Platform::WebSocketError error; ///< for Failed
    };

    explicit LiveSocket(std::unique_ptr<Platform::WebSocket> socket, QObject *parent = nullptr);
    ~LiveSocket() override;

    void open(const QUrl &url) { m_socket->open(url); }
    /// True once the frame was handed to the connected socket; false when
    /// the socket failed or was closed first.
    QCoro::Task<bool> sendText(QString text);
    QCoro::Task<bool> sendBinary(QByteArray bytes);
    /// Closes with 1000 and no reason; nothing is received afterwards.
    void close();
    /// The peer's close code after a failure, 0 when no close frame came.
    int closeCode() const { return m_socket->closeCode(); }
    /// Messages received and not yet taken.
    int queued() const { return int(m_queue.size()); }

private:
    struct Waiter {
        std::coroutine_handle<> handle;
        Received result;
    };

public:
    struct NextAwaiter {
        QPointer<LiveSocket> socket;
        std::shared_ptr<Waiter> waiter;
        bool await_ready() const { return !socket || socket->ready(); }
        void await_suspend(std::coroutine_handle<> h)
        {
            waiter = std::make_shared<Waiter>();
            waiter->handle = h;
            socket->m_waiter = waiter;
        }
        Received await_resume()
        {
            if (waiter)
                return std::move(waiter->result);
            return socket ? socket->take() : Received{};
        }
    };

    /// The next message, or the failure. One reader at a time.
    NextAwaiter next() { return NextAwaiter{this, nullptr}; }

private:
    struct OpenAwaiter {
        LiveSocket *socket;
        bool await_ready() const { return socket->settled(); }
        void await_suspend(std::coroutine_handle<> h) { socket->m_openWaiters.push_back(h); }
        void await_resume() const noexcept {}
    };
    /// Open, failed or closed: a send need not wait any longer.
    bool settled() const { return m_open || m_failed || m_closed; }
    /// Sends waiting for the handshake carry on (from the event loop).
    void releaseSenders();
    QCoro::Task<bool> whenOpen();

    bool ready() const { return !m_queue.empty() || m_failed || m_closed; }
    Received take();
    void arrive(Received received);
    static void resumeLater(std::shared_ptr<Waiter> waiter);

    std::unique_ptr<Platform::WebSocket> m_socket;
    std::deque<Received> m_queue;
    std::shared_ptr<Waiter> m_waiter;
    std::optional<Platform::WebSocketError> m_failed;
    bool m_closed = false;
    bool m_open = false;
    std::vector<std::coroutine_handle<>> m_openWaiters;
};

} // namespace Velto
