#pragma once

#include "Features/Capture/RecordingMeta.h"
#include "Features/Uploads/UploadItem.h"
#include "Features/Uploads/UploadTransport.h"

#include <QCoro/QCoroTask>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Velto {

namespace Platform {
class Clock;
}
namespace CallSource {
class Index;
}
class UploadGate;
class UploadLog;

/// Turns every saved recording into a note: creates the note, PUTs the
/// joined file to the address the service gives, and marks it uploaded,
/// retrying and waiting for a connection, a sign-in or the service. Each
/// recording's state lives only in its meta.json; every pass lists the
/// recordings folder afresh. A recording just saved goes up on its own,
/// without a pass over the others (their own waits bring them back).
///
/// Everything runs on the main thread as coroutines, so the queue behaves
/// as an actor: while one recording awaits the network, retry(), progress,
/// prune() and run() (which then only asks for one more pass) get in.
class UploadQueue : public QObject {
    Q_OBJECT
public:
    using Observer = std::function<void(const QList<UploadItem> &)>;
    using DurationOf = std::function<QCoro::Task<std::optional<qint64>>(QString file)>;

    struct Options {
        /// The waits before the second and the third PUT.
        std::vector<std::chrono::milliseconds> retryDelays{std::chrono::seconds(2), std::chrono::seconds(6)};
        /// Wall time for dates, continuous time for the waits; the system
        /// clock when absent.
        Platform::Clock *clock = nullptr;
        /// The length of an audio file; audioDuration() when absent.
        DurationOf durationOf;
        /// Where the queue's lines go; none when absent.
        UploadLog *log = nullptr;
        /// Where a note's call source is remembered; nowhere when absent.
        CallSource::Index *callSources = nullptr;
    };

    static constexpr int maxAttempts = 3;
    static constexpr qint64 longestDurationMs = 7'200'000;

    UploadQueue(QString root, std::shared_ptr<UploadTransport> transport, std::shared_ptr<UploadGate> gate,
                Options options, QObject *parent = nullptr);
    ~UploadQueue() override;

    /// Keeps `observer` and publishes the whole list to it at once.
    void setObserver(Observer observer);
    /// One pass over every saved recording, oldest first. A call during a
    /// pass returns at once and makes exactly one more pass follow.
    QCoro::Task<> run();
    /// Recording `id`, just saved, goes up alone: at once, or, during a
    /// pass, before the pass's next recording.
    QCoro::Task<> upload(QString id);
    /// The user's "Upload now" or "Retry": a failed recording waits again,
    /// then a pass runs. Nothing for an uploaded or unreadable one.
    QCoro::Task<> retry(QString id);
    /// What an earlier run left: uploading and failed recordings wait again.
    void prepareForLaunch();
    /// Deletes recordings uploaded at least `keepDays` days ago.
    void prune(int keepDays);

    /// A progress report of the PUT of recording `id` (cumulative bytes).
    void progress(const QString &id, qint64 sent, qint64 total);
    /// The closure handed to the PUT: each report reaches progress() in a
    /// task of its own.
    UploadTransport::Progress progressSink(const QString &id);

    /// The list as last built, newest recording first.
    QList<UploadItem> sorted() const;

    static UploadItem item(const RecordingMeta &meta);
    /// The title sent: trimmed, none when empty or "Recording".
    static std::optional<QString> title(const QString &text);
    /// The length of an audio file read through FFmpeg, rounded to the
    /// millisecond; none when it can't be read. Off the main thread.
    static QCoro::Task<std::optional<qint64>> audioDuration(QString file);

    QString root() const { return m_root; }
    const std::vector<std::chrono::milliseconds> &retryDelays() const { return m_options.retryDelays; }
    /// How many passes over every recording run() has begun (tests).
    int passes() const { return m_passes; }
    bool running() const { return m_running; }

private:
    /// One recording's way through the steps, with what the steps learn.
    struct Upload {
        RecordingMeta meta;
        UploadInfo info;
        QString folder;
        QString file;
        qint64 size = 0;
        /// Where the PUT goes, when the service has said.
        std::optional<QUrl> address;
    };

    /// Runs the recordings saved meanwhile and the passes asked for, one at
    /// a time, until none is left.
    QCoro::Task<> drain();
    QCoro::Task<> uploadSaved();
    /// process(), with what it throws logged.
    QCoro::Task<> processCaught(QString folder);
    /// A recording's steps: create the note, PUT the file, mark it uploaded;
    /// each step left already done is skipped.
    QCoro::Task<> process(QString folder, bool restarted);
    /// The recording in `folder` when it is to go up now: none when it is
    /// done, failed, has no file (then failed) or is held by the network or
    /// the sign-in (then waiting).
    std::optional<Upload> begin(QString folder);
    /// Whether the network or the sign-in holds the recording now (its
    /// own account's, when it names one); then it is left waiting.
    bool held(Upload &upload);
    /// Step one: the recording's note, made afresh or found where a crash
    /// left it. None when the step failed (the state says why).
    QCoro::Task<std::optional<Upload>> create(Upload upload);
    QCoro::Task<std::optional<Upload>> createNote(Upload upload, CreateNoteBody body);
    void noteMade(Upload &upload, const QString &noteId);
    /// Step two: the PUT, up to maxAttempts times. None when it ended
    /// without the file sent (the state says why).
    QCoro::Task<std::optional<Upload>> put(Upload upload, bool restarted);
    /// The PUT's address from the service; none on failure, handed on.
    QCoro::Task<Upload> presign(Upload upload, bool restarted);
    static QString failureText(const PutOutcome &outcome);
    /// After a failed PUT: whether another attempt follows, after its wait.
    QCoro::Task<bool> tryAgain(PutOutcome outcome, int attempt);
    /// Step three: the note told that its file is there.
    QCoro::Task<> mark(Upload upload, bool restarted);
    QCoro::Task<> restart(RecordingMeta meta, UploadInfo info, QString folder);
    /// A step that failed: a note gone on the server (404) is made afresh,
    /// once per pass; any other failure goes to handle().
    QCoro::Task<> stepFailed(std::exception_ptr error, RecordingMeta meta, UploadInfo info, QString folder,
                             QString step, bool restarted);
    void handle(const std::exception_ptr &error, RecordingMeta &meta, UploadInfo &info, const QString &folder,
                const QString &step);
    void commit(RecordingMeta &meta, const UploadInfo &info, const QString &folder);
    void rescan();
    void publish();
    QSet<QString> noteIdsInUse() const;
    QCoro::Task<std::optional<QString>> adopt(CreateNoteBody body, QDateTime since);
    QCoro::Task<qint64> duration(RecordingMeta meta, QString file);
    void log(const QString &id, const QString &text);
    QDateTime now() const;

    QString m_root;
    std::shared_ptr<UploadTransport> m_transport;
    std::shared_ptr<UploadGate> m_gate;
    Options m_options;
    std::unique_ptr<Platform::Clock> m_ownClock;
    Observer m_observer;
    QHash<QString, UploadItem> m_cache;
    bool m_running = false;
    bool m_again = false;
    // Recordings just saved, by id, waiting for their own turn.
    QList<QString> m_saved;
    QHash<QString, qint64> m_lastPublishedPercent;
    int m_passes = 0;
};

} // namespace Velto
