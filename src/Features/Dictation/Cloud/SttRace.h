#pragma once

#include "Core/Async/Cancellation.h"
#include "Core/Async/Stream.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <optional>

namespace Velto::Platform {
class Clock;
}

namespace Velto::SttRace {

/// Why the second hearing was asked for. The raw value is the only text
/// form: it ends the log line of the second hearing and fills the race
/// facts' "trigger".
enum class Trigger { NoSocket, NoBegin, SocketFailed, Lag, SlowFinal, RecentFailure };

QString rawValue(Trigger trigger);
/// None for any text not in the table (letter case counts).
std::optional<Trigger> trigger(const QString &rawValue);
/// Every trigger, in order.
QList<Trigger> allTriggers();

} // namespace Velto::SttRace

namespace Velto {

/// Keeps a session's microphone audio (pre-roll first) for the second
/// hearing, at most 120 s of it. Lives on the main thread.
class SessionAudio : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 capBytes = 3'840'000; // 120 s × 16,000 samples × 2 bytes

    explicit SessionAudio(Platform::Clock &clock, QObject *parent = nullptr);

    /// Collects `frames` until the stream ends (or `token` is cancelled),
    /// then is finished for good.
    QCoro::Task<> collect(Stream<QByteArray> frames, CancelToken token = {});
    /// True once finished; otherwise polls every 20 ms until `ms` are spent.
    QCoro::Task<bool> waitFinished(qint64 ms);

    const QByteArray &data() const { return m_data; }
    bool overflowed() const { return m_overflowed; }
    bool finished() const { return m_finished; }

    /// Adds one frame by the collecting rules (the collect loop's step).
    void add(const QByteArray &frame);

private:
    Platform::Clock &m_clock;
    QByteArray m_data;
    bool m_overflowed = false;
    bool m_finished = false;
};

} // namespace Velto
