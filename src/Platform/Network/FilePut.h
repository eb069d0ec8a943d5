#pragma once

#include "Core/Async/Cancellation.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <chrono>
#include <functional>
#include <mutex>

class QNetworkAccessManager;

namespace Velto::Platform {

/// How one PUT ended.
struct PutOutcome {
    enum class Kind { done, status, failed, stalled };
    Kind kind = Kind::done;
    qint64 status = 0; ///< status: the HTTP status, 0 when the answer was not HTTP
    QString message;   ///< failed: what went wrong

    static PutOutcome done() { return {Kind::done, 0, {}}; }
    static PutOutcome withStatus(qint64 status) { return {Kind::status, status, {}}; }
    static PutOutcome failed(QString message) { return {Kind::failed, 0, std::move(message)}; }
    static PutOutcome stalled() { return {Kind::stalled, 0, {}}; }
    bool operator==(const PutOutcome &) const = default;
};

/// Decides when a transfer has stopped moving: no progress for `limit`
/// while bytes remain, or for `afterSendLimit` once every byte was reported
/// sent (the server may take a while to answer). Shared by the progress
/// reports and the once-a-second check, each under the lock.
class StallWatchdog {
public:
    using Time = std::chrono::steady_clock::time_point;
    StallWatchdog(std::chrono::milliseconds limit, std::chrono::milliseconds afterSendLimit, Time start);

    /// A progress report: cumulative bytes sent of `expected`.
    void reported(qint64 sent, qint64 expected, Time now);
    /// True once, when the time without progress is over its limit.
    bool check(Time now);
    bool fired() const;

private:
    const std::chrono::milliseconds m_limit;
    const std::chrono::milliseconds m_afterSendLimit;
    mutable std::mutex m_lock;
    Time m_last;
    bool m_allSent = false;
    bool m_fired = false;
};

/// Sends a file with one HTTP PUT, streamed from disk (a two-hour recording
/// costs no more memory than a short one), or bytes already in memory. Only
/// "Content-Type" is set (never a token); the transfer fails after
/// `transferTimeout` without any data moving, and the watchdog aborts it
/// when it stalls. Plain http is refused except to a loopback host. Main
/// thread.
class FilePut {
public:
    using Progress = std::function<void(qint64 sent, qint64 expected)>;

    struct Limits {
        std::chrono::milliseconds stall{30'000};
        std::chrono::milliseconds afterSend{120'000};
        std::chrono::milliseconds transferTimeout{120'000};
        std::chrono::milliseconds checkEvery{1'000};
    };

    explicit FilePut(Limits limits);
    ~FilePut();
    FilePut(const FilePut &) = delete;
    FilePut &operator=(const FilePut &) = delete;

    /// Never throws. A caller's cancellation aborts the transfer and gives
    /// `failed` (or `stalled` when the watchdog fired first).
    QCoro::Task<PutOutcome> put(QString file, QUrl url, Progress progress, CancelToken cancel = {},
                                QByteArray contentType = "audio/mp4");
    /// The same for bytes in memory, sent as `contentType`.
    QCoro::Task<PutOutcome> putBytes(QByteArray data, QUrl url, QByteArray contentType, CancelToken cancel = {});

    /// https, or http to a loopback host.
    static bool allowed(const QUrl &url);

    Limits limits() const { return m_limits; }

private:
    /// Sends `body` (owned from here on) and waits for the answer.
    QCoro::Task<PutOutcome> send(QIODevice *body, QUrl url, QByteArray contentType, const Progress &progress,
                                 CancelToken cancel);

    Limits m_limits;
    QNetworkAccessManager *m_manager;
};

} // namespace Velto::Platform
