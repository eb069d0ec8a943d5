#pragma once

#include "Backend/APIClient.h"
#include "Core/Async/Deadline.h"
#include "Core/Async/Tasks.h"
#include "Features/Spotter/ProactiveEngine.h"
#include "Features/Spotter/ProactiveRecords.h"

#include <QtCore/QSet>

#include <exception>
#include <map>
#include <optional>

namespace Velto {

namespace Platform {
class Clock;
}

/// The proactive mode as the service runs it. Switched on, it asks the
/// service to watch a fresh meeting id, posts what Spotter hears in
/// batches (one request at a time, at most 20 turns), and turns every
/// decision that is not silent into a card whose answer is streamed in at
/// once through the Spotter chat route, followed by its follow-up pairs. It
/// keeps at most 3 cards, lets an unopened offer go after 45 s, and reports
/// whether each card with a fire id was used. Every request carries a
/// deadline on the clock; every task remembers the generation it began
/// under, so what comes back after a switch-off changes nothing.
/// Main thread.
class ServiceProactiveEngine final : public ProactiveEngine {
    Q_OBJECT
public:
    // Seconds.
    static constexpr double watchDeadline = 8;
    static constexpr double heardDeadline = 4;
    static constexpr double answerDeadline = 25;
    static constexpr double nextDeadline = 10;
    static constexpr double reportDeadline = 8;
    static constexpr double offerLifetime = ProactiveLoop::offerLifetimeSeconds;
    /// How much of the trigger goes into an answer's question, and how much
    /// of an answer goes to the follow-up request (characters).
    static constexpr qsizetype triggerCharacters = 4000;
    static constexpr qsizetype answerCharacters = 8000;

    /// The sentence shown for a failure: the deadline, the service's
    /// answers it tells apart, else `fallback`.
    static QString words(const std::exception_ptr &error, const QString &fallback);
    /// The question an answer card asks about what the other side said.
    static QString fillMessage(const QString &trigger);

    /// `clock` times the deadlines and the offers' lifetime; it outlives
    /// the engine.
    ServiceProactiveEngine(APIClient api, Platform::Clock *clock, QObject *parent = nullptr);
    ~ServiceProactiveEngine() override;

    void heard() override;
    void open(const QString &id) override;
    void close(const QString &id, bool actedOn) override;
    void forgetSent() override { m_sent.clear(); }

    /// The watched meeting; absent while off.
    std::optional<QString> meetingId() const { return m_meetingId; }
    /// The service accepted the watch of meetingId().
    bool watching() const { return m_watching; }
    /// A heard post or its pump is under way.
    bool pumping() const { return m_pumpRunning; }
    /// Unwatch and outcome requests still running; finished ones are gone.
    qsizetype errandsRunning() const { return qsizetype(m_errands.size()); }
    /// Cards whose answer or follow-up pairs are still coming.
    qsizetype cardsFilling() const { return qsizetype(m_cardWork.size()); }

protected:
    void startWatching() override;
    void stopWatching() override;

private:
    DeadlineSleep sleeper() const;
    QList<Turn> transcript() const;

    QCoro::Task<> drain(quint64 g, CancelToken token);
    QCoro::Task<> pushOnce(quint64 g, CancelToken token);
    void surface(const ProactiveDecision &decision, const QString &trigger);
    void forget(const QString &id);
    void expire();
    void report(const QString &fireId, bool actedOn);
    /// Runs `operation` to its end (it is cancelled only when the engine
    /// goes); its failures are ignored and it leaves the list when done.
    void errand(std::function<QCoro::Task<>(CancelToken)> operation);

    // Answer filling.
    QCoro::Task<> fill(QString id, QString trigger, quint64 gen, CancelToken token);
    bool apply(const ServerEvent &event, const QString &id);
    QCoro::Task<> loadNext(QString id, QString answer, quint64 gen, CancelToken token);

    APIClient m_api;
    Platform::Clock *m_clock;
    std::optional<QString> m_meetingId;
    bool m_watching = false;
    quint64 m_generation = 0;
    QSet<QString> m_sent;
    bool m_dirty = false;
    TaskHandle m_pump;
    bool m_pumpRunning = false;
    TaskHandle m_starting;
    bool m_startRunning = false;
    /// A failed watch is turning the mode off: nothing else is running.
    bool m_failing = false;
    std::map<QString, TaskHandle> m_cardWork;
    std::map<QString, TaskHandle> m_expiries;
    std::map<quint64, TaskHandle> m_errands;
    quint64 m_errandKey = 0;
};

} // namespace Velto
