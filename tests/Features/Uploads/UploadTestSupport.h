/*
 * Lets upload tests run without a network. ScriptedTransport answers the upload calls from queues
 * the test fills and records what it was asked, while the free functions write a recording folder,
 * read back the upload state stored in it and read the log. A test fills the queues first, runs
 * the code under test, then inspects the recorded lists. Put times come from a FakeClock the
 * transport borrows, so the clock must outlive it.
 */
#pragma once
// Saved recordings on disk and a scripted transport for the upload tests.

#include "Backend/APIError.h"
#include "Core/Async/Tasks.h"
#include "Features/Capture/RecordingFiles.h"
#include "Features/Uploads/UploadLog.h"
#include "Features/Uploads/UploadTransport.h"
#include "Platform/Sim/FakeClock.h"
#include "Support/RunTask.h"

#include <QCoro/QCoroSignal>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <deque>
#include <functional>
#include <memory>

namespace Velto::Testing {

/// Releases a held transport call.
class Latch : public QObject {
    Q_OBJECT
public:
    // The signal is not remembered: it wakes a put that is already waiting, so wait until the
    // transport's holding is true before opening.
    void open() { emit opened(); }
signals:
    void opened();
};

/// Answers each call from its script, in order; an empty script answers as
/// a healthy service would. A script entry may throw (a failed call).
struct ScriptedTransport : UploadTransport {
    explicit ScriptedTransport(Platform::Sim::FakeClock &clock_) : clock(clock_) {}

    QCoro::Task<CreatedNote> createNote(CreateNoteBody body) override
    {
        bodies << body;
        // Counted after the append and including scripted calls: the first default answer is n1
        // with address c1, but after one scripted call it is n2 with c2.
        const int n = int(bodies.size());
        if (!creates.empty()) {
            // The entry leaves the queue before it runs, so one that throws is still used up and
            // the next call gets the next entry.
            auto next = std::move(creates.front());
            creates.pop_front();
            co_return next();
        }
        co_return CreatedNote{{QString::fromUtf8("n%1").arg(n), std::nullopt},
                              {QString::fromUtf8("https://up.example/c%1").arg(n), std::nullopt}};
    }
    QCoro::Task<PresignedUpload> presign(QString noteId) override
    {
        presigned << noteId;
        if (!presigns.empty()) {
            auto next = std::move(presigns.front());
            presigns.pop_front();
            co_return next();
        }
        // The path starts with p here and with c in createNote, so putUrls shows which call
        // supplied the address.
        co_return PresignedUpload{QString::fromUtf8("https://up.example/p%1").arg(presigned.size()), std::nullopt};
    }
    QCoro::Task<PutOutcome> put(QString file, QUrl url, Progress progress) override
    {
        putUrls << url;
        putTimes << clock.continuousMs();
        lastProgress = progress;
        lastFile = file;
        // A latch left in place holds later puts too, and each then needs its own open(). The
        // put's time and address are recorded before the wait.
        if (hold) {
            holding = true;
            co_await qCoro(hold.get(), &Latch::opened);
            holding = false;
        }
        // Chosen after the hold, so a test can still queue the outcome while the put is held.
        PutOutcome outcome = PutOutcome::done();
        if (!puts.empty()) {
            outcome = puts.front();
            puts.pop_front();
        }
        if (afterPut)
            afterPut();
        co_return outcome;
    }
    QCoro::Task<> markUploaded(QString noteId) override
    {
        marked << noteId;
        if (!marks.empty()) {
            auto next = std::move(marks.front());
            marks.pop_front();
            // An entry that returns means success; one that throws fails the call.
            next();
        }
        co_return;
    }
    QCoro::Task<QList<NoteSummary>> recentNotes() override
    {
        ++recentCalls;
        co_return recent();
    }

    Platform::Sim::FakeClock &clock;
    std::deque<std::function<CreatedNote()>> creates;
    std::deque<std::function<PresignedUpload()>> presigns;
    std::deque<PutOutcome> puts;
    std::deque<std::function<void()>> marks;
    std::function<QList<NoteSummary>()> recent = [] { return QList<NoteSummary>{}; };
    std::function<void()> afterPut;
    std::shared_ptr<Latch> hold;
    bool holding = false;

    QList<CreateNoteBody> bodies;
    QStringList presigned;
    QList<QUrl> putUrls;
    QList<qint64> putTimes;
    QStringList marked;
    int recentCalls = 0;
    // Nothing here reports progress; the callback is kept so a test can call it.
    Progress lastProgress;
    QString lastFile;
};

/// A recording folder as the capture store leaves a saved one.
inline RecordingMeta savedMeta(const QString &id, const QDateTime &startedAt)
{
    RecordingMeta meta;
    meta.id = id;
    meta.title = QStringLiteral("Standup");
    meta.startedAt = startedAt;
    // Agrees with durationMs below: 60 seconds is 60,000 ms. Change both together.
    meta.endedAt = startedAt.addSecs(60);
    meta.sampleRate = 48000;
    meta.segments = {QStringLiteral("seg-0001.m4a")};
    meta.finalFile = QStringLiteral("recording.m4a");
    meta.durationMs = 60'000;
    return meta;
}

// A negative size writes the metadata without an audio file; zero leaves an empty one.
inline QString writeRecording(const QString &root, const RecordingMeta &meta, qint64 bytes = 1000)
{
    const QString folder = root + QLatin1Char('/') + meta.id;
    QDir().mkpath(folder);
    if (meta.finalFile && bytes >= 0) {
        QFile file(folder + QLatin1Char('/') + *meta.finalFile);
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray(bytes, 'a'));
    }
    RecordingFiles::writeMeta(meta, folder);
    return folder;
}

inline UploadInfo uploadOf(const QString &root, const QString &id)
{
    const auto meta = RecordingFiles::readMeta(root + QLatin1Char('/') + id);
    // Missing metadata and metadata without upload state both give a default UploadInfo.
    return meta && meta->upload ? UploadInfo::fromJson(*meta->upload) : UploadInfo{};
}

/// The texts of the log's lines, without their stamps.
inline QStringList logTexts(UploadLog &log)
{
    log.flush();
    QFile file(log.filePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList texts;
    // The first 24 bytes of a line are its stamp, so a change to the stamp's width must be matched
    // here.
    for (const QByteArray &line : file.readAll().split('\n'))
        if (!line.isEmpty())
            texts << QString::fromUtf8(line.mid(24));
    return texts;
}

} // namespace Velto::Testing
