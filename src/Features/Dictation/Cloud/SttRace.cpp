/*
 * Maps the reasons for a second hearing to text and back, and gathers a session's audio in memory.
 * collect() feeds each frame to add() until its stream ends or is cancelled, then sets the
 * finished flag that waitFinished() polls. Overflow and finish are both one-way: after either,
 * add() ignores further frames.
 */
#include "Features/Dictation/Cloud/SttRace.h"

#include "Platform/Clock.h"

#include <QtCore/QPointer>

namespace Velto::SttRace {

QString rawValue(Trigger trigger)
{
    switch (trigger) {
    case Trigger::NoSocket: return QStringLiteral("no_socket");
    case Trigger::NoBegin: return QStringLiteral("no_begin");
    case Trigger::SocketFailed: return QStringLiteral("socket_failed");
    case Trigger::Lag: return QStringLiteral("lag");
    case Trigger::SlowFinal: return QStringLiteral("slow_final");
    case Trigger::RecentFailure: return QStringLiteral("recent_failure");
    }
    return {};
}

QList<Trigger> allTriggers()
{
    return {Trigger::NoSocket, Trigger::NoBegin,   Trigger::SocketFailed,
            Trigger::Lag,      Trigger::SlowFinal, Trigger::RecentFailure};
}

std::optional<Trigger> trigger(const QString &raw)
{
    // Searching through rawValue() keeps one table for both directions; a new trigger must also
    // join allTriggers() to be found here.
    for (Trigger t : allTriggers())
        if (rawValue(t) == raw)
            return t;
    return std::nullopt;
}

} // namespace Velto::SttRace

namespace Velto {

SessionAudio::SessionAudio(Platform::Clock &clock, QObject *parent) : QObject(parent), m_clock(clock) {}

void SessionAudio::add(const QByteArray &frame)
{
    if (m_finished || m_overflowed)
        return;
    // A frame that doesn't fit is dropped whole and shuts out later, smaller ones, so the data
    // stays an unbroken beginning. With 3,839,000 bytes held, a frame of 1,000 still fits and one
    // of 1,002 doesn't.
    if (m_data.size() + frame.size() > capBytes) {
        m_overflowed = true;
        return;
    }
    m_data.append(frame);
}

QCoro::Task<> SessionAudio::collect(Stream<QByteArray> frames, CancelToken token)
{
    QPointer<SessionAudio> self(this);
    try {
        for (;;) {
            std::optional<QByteArray> frame = co_await frames.next(token);
            if (!self)
                co_return;
            if (!frame)
                break;
            add(*frame);
        }
    } catch (const Cancelled &) {
    }
    // Cancellation also ends here, so a waiter isn't left polling until its deadline.
    if (self)
        m_finished = true;
}

QCoro::Task<bool> SessionAudio::waitFinished(qint64 ms)
{
    QPointer<SessionAudio> self(this);
    Platform::Clock &clock = m_clock;
    const qint64 deadline = clock.uptimeMs() + std::max<qint64>(0, ms);
    while (!m_finished && clock.uptimeMs() < deadline) {
        try {
            co_await clock.sleep(std::chrono::milliseconds(20));
        } catch (const Cancelled &) {
        }
        // The object may have gone during the sleep, and the loop condition reads its members.
        if (!self)
            co_return false;
    }
    co_return m_finished;
}

} // namespace Velto

#include "moc_SttRace.cpp"
