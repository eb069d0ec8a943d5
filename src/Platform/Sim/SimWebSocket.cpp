/*
 * Plays the client's side of a web socket in memory. Both send methods pass a frame to deliver(),
 * which records it and then either answers at once or parks the coroutine in m_held until
 * releaseSends(). Once m_done is set by close(), abort() or fail(), later sends return false and
 * are not recorded.
 */
#include "Platform/Sim/SimWebSocket.h"

namespace Velto::Platform::Sim {

// Lives in the suspended coroutine's frame, so the pointer to result stays valid until that
// coroutine is resumed.
struct SimWebSocket::HeldSend {
    SimWebSocket *socket;
    bool result = false;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) { socket->m_held.append({h, &result}); }
    bool await_resume() const noexcept { return result; }
};

QCoro::Task<bool> SimWebSocket::deliver(Sent frame)
{
    if (m_done)
        co_return false;
    m_sent.append(frame);
    if (!holdSends)
        co_return sendResult;
    co_return co_await HeldSend{this};
}

QCoro::Task<bool> SimWebSocket::sendText(QString text)
{
    return deliver(Sent{false, text.toUtf8()});
}

QCoro::Task<bool> SimWebSocket::sendBinary(QByteArray bytes)
{
    return deliver(Sent{true, bytes});
}

void SimWebSocket::close()
{
    if (!m_closedWith)
        m_closedWith = 1000;
    m_done = true;
}

void SimWebSocket::releaseSends(bool result)
{
    // The list is emptied before resuming, because a resumed sender may send again and be held;
    // that send then waits for the next release.
    const auto held = std::exchange(m_held, {});
    for (const auto &[handle, out] : held) {
        *out = result;
        handle.resume();
    }
}

QStringList SimWebSocket::sentTexts() const
{
    QStringList out;
    for (const Sent &s : m_sent)
        if (!s.binary)
            out.append(QString::fromUtf8(s.bytes));
    return out;
}

QList<QByteArray> SimWebSocket::sentBinary() const
{
    QList<QByteArray> out;
    for (const Sent &s : m_sent)
        if (s.binary)
            out.append(s.bytes);
    return out;
}

void SimWebSocket::fail(WebSocketError::Kind kind, int closeCode, int errorCode)
{
    if (m_done)
        return;
    // State is set before the signal, so a slot that calls closeCode() reads the new code.
    m_done = true;
    m_peerCloseCode = closeCode;
    emit failed(WebSocketError{kind, closeCode, errorCode});
}

std::unique_ptr<WebSocket> SimWebSockets::create()
{
    auto socket = std::make_unique<SimWebSocket>();
    m_sockets.append(socket.get());
    return socket;
}

} // namespace Velto::Platform::Sim

#include "moc_SimWebSocket.cpp"
