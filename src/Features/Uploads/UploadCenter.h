#pragma once

#include "Core/Async/Tasks.h"
#include "Core/Wiring/Hooks.h"
#include "Features/Uploads/UploadDone.h"
#include "Features/Uploads/UploadItem.h"
#include "Features/Uploads/UploadQueue.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>

namespace Velto {

namespace Platform {
class Clock;
class NetworkPath;
} // namespace Platform
class UploadGate;
class UploadLog;
class UploadTransport;

/// The main-thread face of the upload queue: it starts the queue at launch,
/// wakes it when something may have changed (a saved recording, a sign-in,
/// the network back, every five minutes), keeps the newest list the queue
/// published and says each upload's state in words. It decides nothing
/// about uploading itself.
class UploadCenter : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool online READ online NOTIFY onlineChanged)
    /// The menu's uploads line; empty when there is nothing to say.
    Q_PROPERTY(QString menuLine READ menuLineText NOTIFY itemsChanged)
public:
    static constexpr std::chrono::seconds tickEvery{300};
    /// While an upload waits for the service to answer again, it is tried
    /// after these waits, the last one repeated: soon after the service is
    /// back, not at the next five-minute tick.
    static constexpr std::chrono::seconds serverRetries[] = {std::chrono::seconds(10), std::chrono::seconds(20),
                                                             std::chrono::seconds(30)};

    struct Deps {
        /// Reports whether the network is usable; without one the center
        /// stays online.
        Platform::NetworkPath *networkPath = nullptr;
        /// The ticker's clock, also the queue's unless it has its own; the
        /// system clock when absent.
        Platform::Clock *clock = nullptr;
        /// Where "uploads.log" goes; no log when empty.
        QString logsDir;
        /// Retry delays, duration reader, call-source index of the queue.
        UploadQueue::Options queue;
        /// Told of each recording that becomes uploaded; none: nobody is.
        UploadDone *done = nullptr;

        /// The pointers above the owner fills, by name.
        Hooks hooks() const;
    };

    /// The gate starts online and signed out.
    UploadCenter(QString root, std::shared_ptr<UploadTransport> transport, Deps deps, QObject *parent = nullptr);
    /// No network watch, no log, the system clock.
    UploadCenter(QString root, std::shared_ptr<UploadTransport> transport, QObject *parent = nullptr);
    ~UploadCenter() override;

    UploadGate &gate() const { return *m_gate; }
    UploadQueue &queue() const { return *m_queue; }
    UploadLog *log() const { return m_log.get(); }
    QString root() const { return m_root; }

    bool online() const { return m_online; }
    QList<UploadItem> items() const { return m_items; }

    /// Once per process: publish the list, reset what an earlier run left
    /// half-done, prune, then watch the network, start the ticker and run.
    QCoro::Task<> launch(int keepDays);
    /// Runs the queue in a task of its own; returns at once.
    void kick();
    /// Recording `id` was just saved: it goes up on its own, in a task of
    /// its own; returns at once.
    void saved(const QString &id);
    /// The user's "Upload now" or "Retry"; returns at once.
    void retry(const QString &id);

    std::optional<UploadItem> item(const QString &id) const;
    /// Items not uploaded yet, in list order.
    QList<UploadItem> pending() const;
    /// The notes of pending items, hidden from the notes list meanwhile.
    QSet<QString> pendingNoteIDs() const;

    QString label(const UploadItem &item) const;
    std::optional<QString> action(const UploadItem &item) const;
    std::optional<QString> menuLine() const;
    QString menuLineText() const { return menuLine().value_or(QString()); }
    std::optional<QString> homeLine(const QString &id) const;
    /// Whose recording `item` is, when it waits for an account other than
    /// the one signed in (or for its own while nobody is); none otherwise.
    std::optional<RecordingAccount> heldForAccount(const UploadItem &item) const;
    /// Says whose recording it is and that it waits for them; none when it
    /// waits for nobody in particular.
    std::optional<QString> accountLine(const UploadItem &item) const;

    /// Takes a published list. Lists arrive in tasks that may run out of
    /// order, so one older than the last applied (`seq`) is dropped.
    void apply(const QList<UploadItem> &list, quint64 seq);

    /// Who is told of each recording that becomes uploaded (none: nobody).
    UploadDone *done() const { return m_done; }
    /// The seams the center was built with, by name.
    Hooks hooks() const { return m_hooks; }

    /// When an upload waiting for the service is tried next; none while
    /// nothing waits for it.
    std::optional<QDateTime> nextServerTry() const { return m_nextServerTry; }

    bool watchingNetwork() const { return m_monitoring; }
    bool ticking() const { return m_ticker.isSet(); }

signals:
    void onlineChanged();
    void itemsChanged();

private:
    void startMonitor();
    void startTicker();
    void pathChanged(bool satisfied);
    void followServerWaits();
    UploadQueue::Observer sink();

    QString m_root;
    std::unique_ptr<Platform::Clock> m_ownClock;
    Platform::Clock *m_clock = nullptr;
    Platform::NetworkPath *m_path = nullptr;
    UploadDone *m_done = nullptr;
    Hooks m_hooks;
    std::shared_ptr<UploadLog> m_log;
    std::shared_ptr<UploadGate> m_gate;
    std::unique_ptr<UploadQueue> m_queue;
    QList<UploadItem> m_items;
    bool m_online = true;
    bool m_monitoring = false;
    std::optional<QSet<QString>> m_knownUploaded;
    quint64 m_lastSeq = 0;
    TaskHandle m_ticker;
    TaskHandle m_serverRetry;
    std::optional<QDateTime> m_nextServerTry;
    int m_serverTries = 0;
};

} // namespace Velto
