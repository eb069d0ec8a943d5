/*
 * Turns the signals of a WebSocket into something coroutines can wait on. Each incoming message
 * goes straight to the waiting reader, or into a queue when nobody waits. Senders suspend until
 * the handshake ends, the socket fails or it is closed. Waiting coroutines are taken out of the
 * members before they are resumed, and the resume is posted to the event loop, so each handle is
 * resumed once.
 */
#include "Features/Capture/LiveSocket.h"

#include <QtCore/QCoreApplication>

namespace Velto {

LiveSocket::LiveSocket(std::unique_ptr<Platform::WebSocket> socket, QObject *parent)
    : QObject(parent), m_socket(std::move(socket))
{
    using Platform::WebSocket;
    connect(m_socket.get(), &WebSocket::opened, this, [this] {
        m_open = true;
        releaseSenders();
    });
    connect(m_socket.get(), &WebSocket::textReceived, this, [this](const QString &text) {
        Received r;
        r.kind = Received::Kind::Text;
        r.text = text;
        arrive(std::move(r));
    });
    connect(m_socket.get(), &WebSocket::binaryReceived, this, [this](const QByteArray &bytes) {
        Received r;
        r.kind = Received::Kind::Binary;
        r.bytes = bytes;
        arrive(std::move(r));
    });
    connect(m_socket.get(), &WebSocket::failed, this, [this](const Platform::WebSocketError &error) {
        // Only the first failure counts, and one that follows close() is ignored, so a deliberate
        // close is not reported as a drop.
        if (m_failed || m_closed)
            return;
        m_failed = error;
        releaseSenders();
        Received r;
        r.kind = Received::Kind::Failed;
        r.error = error;
        arrive(std::move(r));
    });
}

LiveSocket::~LiveSocket()
{
    if (auto w = std::exchange(m_waiter, nullptr)) {
        w->result = Received{};
        resumeLater(std::move(w));
    }
    releaseSenders();
}

void LiveSocket::releaseSenders()
{
    for (std::coroutine_handle<> h : std::exchange(m_openWaiters, {}))
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [h] { h.resume(); }, Qt::QueuedConnection);
}

QCoro::Task<bool> LiveSocket::whenOpen()
{
    // This object may be destroyed while the coroutine is suspended, so its members are read only
    // after self is checked. Being woken means just that the wait is over, not that it ended well.
    QPointer<LiveSocket> self(this);
    OpenAwaiter opening{this};
    co_await opening;
    co_return (self && m_open && !m_closed && !m_failed);
}

QCoro::Task<bool> LiveSocket::sendText(QString text)
{
    QPointer<LiveSocket> self(this);
    const bool open = co_await whenOpen();
    if (!open || !self)
        co_return false;
    co_return co_await m_socket->sendText(std::move(text));
}

QCoro::Task<bool> LiveSocket::sendBinary(QByteArray bytes)
{
    QPointer<LiveSocket> self(this);
    const bool open = co_await whenOpen();
    if (!open || !self)
        co_return false;
    co_return co_await m_socket->sendBinary(std::move(bytes));
}

void LiveSocket::close()
{
    if (m_closed)
        return;
    // Set before the socket closes, so a failure signalled during the close is already ignored.
    m_closed = true;
    m_socket->close();
    releaseSenders();
    if (auto w = std::exchange(m_waiter, nullptr)) {
        w->result = Received{};
        resumeLater(std::move(w));
    }
}

LiveSocket::Received LiveSocket::take()
{
    // Messages that arrived before a failure are read first. The failure is not used up: each
    // later call on an empty queue reports it again.
    if (!m_queue.empty()) {
        Received r = std::move(m_queue.front());
        m_queue.pop_front();
        return r;
    }
    if (m_failed) {
        Received r;
        r.kind = Received::Kind::Failed;
        r.error = *m_failed;
        return r;
    }
    return Received{};
}

void LiveSocket::arrive(Received received)
{
    if (m_closed)
        return;
    if (auto w = std::exchange(m_waiter, nullptr)) {
        w->result = std::move(received);
        resumeLater(std::move(w));
        return;
    }
    // A failure is remembered in m_failed and read from there.
    if (received.kind != Received::Kind::Failed)
        m_queue.push_back(std::move(received));
}

void LiveSocket::resumeLater(std::shared_ptr<Waiter> waiter)
{
    // The reader runs from the event loop, never inside a signal of the
    // socket or inside this object's destructor.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [waiter] { waiter->handle.resume(); }, Qt::QueuedConnection);
}

} // namespace Velto

#include "moc_LiveSocket.cpp"
