/*
 * Takes each finished recording from its folder to the server: a note is created, the audio is PUT
 * to the note's upload address, and the note is marked uploaded. Each step is saved in the
 * recording's meta before the next begins, so a later run resumes from the stored note id and
 * putDone. One drain loop does the work at a time; run() and upload() leave their request in a
 * member and join it. The gate is asked again after long waits, and each saved change also
 * publishes the whole list to the observer.
 */
#include "Features/Uploads/UploadQueue.h"

#include "Backend/APIError.h"
#include "Features/Capture/CallSource.h"
#include "Features/Capture/RecordingFiles.h"
#include "Features/Capture/RecordingTitle.h"
#include "Features/Uploads/UploadGate.h"
#include "Features/Uploads/UploadLog.h"
#include "Platform/Audio/AudioFiles.h"
#include "Platform/Clock.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtCore/QSet>

#include <algorithm>
#include <cmath>

namespace Velto {

namespace {

const char *const kMissingFile = "The recording file is missing or empty.";
const char *const kStalled = "The upload stalled: nothing was sent for 30 seconds.";

// A recording with no upload record reads as a default UploadInfo, so the callers need no case of
// their own for one that was never tried.
UploadInfo infoOf(const RecordingMeta &meta)
{
    return meta.upload ? UploadInfo::fromJson(*meta.upload) : UploadInfo{};
}

// Rethrows to recover the type. None means some other exception, which handle() turns into a
// failed upload.
std::optional<APIError> apiError(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const APIError &e) {
        return e;
    } catch (...) {
        return std::nullopt;
    }
}

// For a step on an existing note this is read as the note being gone, and stepFailed() then starts
// over with a new one.
bool isServer404(const std::exception_ptr &error)
{
    const std::optional<APIError> e = apiError(error);
    return e && e->kind() == APIError::Kind::Server && e->status() == 404;
}

// How a failed step reads in the uploads log: the error's kind and values.
QString rendering(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const APIError &e) {
        switch (e.kind()) {
        case APIError::Kind::NotDeployed: return QStringLiteral("not deployed (%1)").arg(e.path());
        case APIError::Kind::Server:
            return QStringLiteral("server error %1").arg(e.status())
                   + (e.message() ? QStringLiteral(" (%1)").arg(*e.message()) : QString());
        case APIError::Kind::Transport: return QStringLiteral("no answer (%1)").arg(e.underlying());
        case APIError::Kind::Decoding: return QStringLiteral("unreadable answer (%1)").arg(e.underlying());
        case APIError::Kind::Unauthorized: return QStringLiteral("unauthorized");
        }
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("unknown error");
}

// A missing path or a directory gives 0, the same as an empty file, so begin() has one test for
// them all.
qint64 fileSize(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() ? info.size() : 0;
}

// |a - b| without overflow, whatever the server said.
quint64 distance(qint64 a, qint64 b)
{
    return a > b ? quint64(a) - quint64(b) : quint64(b) - quint64(a);
}

// Statuses that a repeated PUT is not expected to change: 400 or 404 stop, while 403, 408, 429 and
// 500 are tried again. The retry after a 403 also goes to a fresh address, because put() drops the
// old one.
bool stopsAtOnce(qint64 status)
{
    return status >= 1 && status <= 499 && status != 403 && status != 408 && status != 429;
}

} // namespace

UploadQueue::UploadQueue(QString root, std::shared_ptr<UploadTransport> transport, std::shared_ptr<UploadGate> gate,
                         Options options, QObject *parent)
    : QObject(parent), m_root(std::move(root)), m_transport(std::move(transport)), m_gate(std::move(gate)),
      m_options(std::move(options))
{
    // From here on m_options.clock is never null, so now() and tryAgain() use it untested.
    if (!m_options.clock) {
        m_ownClock = std::make_unique<Platform::SystemClock>();
        m_options.clock = m_ownClock.get();
    }
    if (!m_options.durationOf)
        m_options.durationOf = [](QString file) { return audioDuration(std::move(file)); };
}

UploadQueue::~UploadQueue() = default;

QDateTime UploadQueue::now() const
{
    return m_options.clock->now();
}

void UploadQueue::log(const QString &id, const QString &text)
{
    if (m_options.log)
        m_options.log->write(id + text);
}

void UploadQueue::setObserver(Observer observer)
{
    m_observer = std::move(observer);
    // The rescan publishes, so a new observer gets the current list at once rather than at the
    // next change.
    rescan();
}

QList<UploadItem> UploadQueue::sorted() const
{
    QList<UploadItem> list = m_cache.values();
    std::sort(list.begin(), list.end(), [](const UploadItem &a, const UploadItem &b) {
        if (a.startedAt != b.startedAt)
            return a.startedAt > b.startedAt;
        // The cache is a hash without a stable order; the id settles equal start times, so that
        // the list does not shuffle between two publishes.
        return a.id > b.id;
    });
    return list;
}

void UploadQueue::publish()
{
    if (m_observer)
        m_observer(sorted());
}

UploadItem UploadQueue::item(const RecordingMeta &meta)
{
    UploadItem item;
    item.id = meta.id;
    item.title = shownRecordingTitle(meta.title);
    item.startedAt = meta.startedAt;
    item.durationMs = meta.durationMs;
    item.upload = infoOf(meta);
    item.account = meta.account;
    const std::optional<CallSource::Source> source = CallSource::source(meta);
    // No known source shows the microphone tile. A microphone source that names an app shows that
    // app instead, and any other platform shows its own tile.
    if (!source)
        item.tile = TileSource::of(NotePlatform::mic);
    else if (source->platform == NotePlatform::mic)
        item.tile = source->appId ? TileSource::app(*source->appId) : TileSource::of(NotePlatform::mic);
    else
        item.tile = TileSource::of(source->platform);
    return item;
}

std::optional<QString> UploadQueue::title(const QString &text)
{
    return givenRecordingTitle(text);
}

// The one way an upload's state is saved. The file is written first: if that throws, neither the
// cache nor the observer gets a state the folder does not hold.
void UploadQueue::commit(RecordingMeta &meta, const UploadInfo &info, const QString &folder)
{
    meta.upload = info.toJson();
    RecordingFiles::writeMeta(meta, folder);
    m_cache.insert(meta.id, item(meta));
    publish();
}

// Rebuilds the cache from the folders. The new map replaces the old one whole, so a recording
// whose folder is gone drops out of the list.
void UploadQueue::rescan()
{
    QHash<QString, UploadItem> fresh;
    for (const RecordingFiles::Entry &entry : RecordingFiles::all(m_root)) {
        if (!entry.meta.finalFile)
            continue;
        UploadItem next = item(entry.meta);
        const auto cached = m_cache.constFind(next.id);
        // Progress lives only in memory: a rescan during a PUT keeps it.
        if (cached != m_cache.cend() && cached->upload.state == UploadInfo::State::uploading
            && next.upload.state == UploadInfo::State::uploading)
            next.upload.bytesSent = cached->upload.bytesSent;
        fresh.insert(next.id, next);
    }
    m_cache = std::move(fresh);
    publish();
}

QCoro::Task<> UploadQueue::run()
{
    // Set before drain() so the request is not lost when a drain is already running: that loop
    // sees the flag after its pass and makes another. In that case this call returns without
    // waiting for the pass.
    m_again = true;
    co_await drain();
}

QCoro::Task<> UploadQueue::upload(QString id)
{
    // An id already waiting is not queued twice. With a drain running, the id is picked up between
    // two recordings of its pass.
    if (!m_saved.contains(id))
        m_saved.append(std::move(id));
    co_await drain();
}

QCoro::Task<> UploadQueue::drain()
{
    // A second loop would send the same recordings side by side; the running one picks up m_saved
    // and m_again by itself.
    if (m_running)
        co_return;
    // The queue may be destroyed while this coroutine is suspended, so self is tested after each
    // co_await before a member is touched. The other coroutines here follow the same rule.
    QPointer<UploadQueue> self(this);
    m_running = true;
    for (;;) {
        co_await uploadSaved();
        if (!self)
            co_return;
        if (!m_again)
            break;
        // Cleared before the pass, not after it: a run() that arrives during the pass sets it
        // again and so gets a full pass of its own.
        m_again = false;
        ++m_passes;
        QList<RecordingFiles::Entry> entries = RecordingFiles::all(m_root);
        // Oldest first, the reverse of the published list, so the recording that has waited
        // longest goes up first.
        std::stable_sort(entries.begin(), entries.end(),
                         [](const auto &a, const auto &b) { return a.meta.startedAt < b.meta.startedAt; });
        for (const RecordingFiles::Entry &entry : entries) {
            if (!entry.meta.finalFile)
                continue;
            // A recording saved meanwhile goes before the rest of the pass.
            co_await uploadSaved();
            if (!self)
                co_return;
            co_await processCaught(entry.folder);
            if (!self)
                co_return;
        }
    }
    // Nothing suspends between the last test of m_again and this line, so a run() on this thread
    // cannot slip in between and be forgotten.
    m_running = false;
    rescan();
}

QCoro::Task<> UploadQueue::uploadSaved()
{
    QPointer<UploadQueue> self(this);
    while (!m_saved.isEmpty()) {
        // The id leaves the list before its upload starts, so the same id queued again during that
        // upload gets another turn. An id without a folder is dropped.
        const QString folder = RecordingFiles(m_root).folderOf(m_saved.takeFirst());
        if (folder.isEmpty())
            continue;
        co_await processCaught(folder);
        if (!self)
            co_return;
    }
}

// Keeps one recording's exception from ending the pass. Let through, it would leave drain() with
// m_running still set, and no later drain would start.
QCoro::Task<> UploadQueue::processCaught(QString folder)
{
    try {
        co_await process(std::move(folder), false);
    } catch (const std::exception &e) {
        qWarning("upload queue: processing failed: %s", e.what());
    }
}

// Runs the steps still open: with a note id and putDone both stored it goes straight to mark(). A
// step that answers none has ended this turn. restarted is true on the second round after a 404,
// which keeps a further 404 from starting a third.
QCoro::Task<> UploadQueue::process(QString folder, bool restarted)
{
    QPointer<UploadQueue> self(this);
    std::optional<Upload> upload = begin(std::move(folder));
    if (!upload)
        co_return;
    if (!upload->info.noteId) {
        upload = co_await create(std::move(*upload));
        if (!self || !upload)
            co_return;
    }
    if (!upload->info.putDone) {
        upload = co_await put(std::move(*upload), restarted);
        if (!self || !upload)
            co_return;
    }
    co_await mark(std::move(*upload), restarted);
}

std::optional<UploadQueue::Upload> UploadQueue::begin(QString folder)
{
    // Read from disk again, because the entry list of the pass may be old by the time this
    // recording's turn comes.
    std::optional<RecordingMeta> read = RecordingFiles::readMeta(folder);
    if (!read || !read->finalFile)
        return std::nullopt;
    Upload upload{std::move(*read), {}, std::move(folder), {}, 0, std::nullopt};
    RecordingMeta &meta = upload.meta;
    UploadInfo &info = upload.info;
    info = infoOf(meta);
    // A failed upload is not tried by itself; retry() or the next prepareForLaunch() first puts it
    // back to waiting.
    if (info.state == UploadInfo::State::uploaded || info.state == UploadInfo::State::failed)
        return std::nullopt;

    // Only a plain file of the recording's own folder, never a link.
    upload.file = RecordingFiles::fileIn(upload.folder, *meta.finalFile);
    upload.size = upload.file.isEmpty() ? 0 : fileSize(upload.file);
    // Checked before the gate, so a recording without audio fails even while offline instead of
    // waiting for a network that would not help.
    if (upload.size <= 0) {
        info.state = UploadInfo::State::failed;
        info.failure = UploadInfo::Failure::error;
        info.lastError = QString::fromUtf8(kMissingFile);
        commit(meta, info, upload.folder);
        log(meta.id, QString::fromUtf8(" failed: no file"));
        return std::nullopt;
    }
    if (held(upload))
        return std::nullopt;
    return upload;
}

// Returns true when the upload has to wait, and has then already saved the waiting state, so the
// caller just returns. Offline and signed out together give connection, since the network is asked
// first.
bool UploadQueue::held(Upload &upload)
{
    // The network first, then the sign-in, each read on its own. A
    // recording of another account than the one signed in waits for its
    // own: it never goes up into someone else's notes.
    std::optional<UploadInfo::Wait> wait;
    const std::optional<QString> owner = upload.meta.account ? std::optional(upload.meta.account->id) : std::nullopt;
    if (!m_gate->online())
        wait = UploadInfo::Wait::connection;
    else if (!m_gate->admits(owner))
        wait = UploadInfo::Wait::signIn;
    if (!wait)
        return false;
    UploadInfo &info = upload.info;
    info.state = UploadInfo::State::waiting;
    info.waitingFor = wait;
    // Back to zero because a PUT sends the whole file from its start; nothing of a partial one is
    // kept.
    info.bytesSent = 0;
    info.lastError.reset();
    commit(upload.meta, info, upload.folder);
    return true;
}

QCoro::Task<std::optional<UploadQueue::Upload>> UploadQueue::create(Upload upload)
{
    QPointer<UploadQueue> self(this);
    const RecordingMeta &meta = upload.meta;
    // The capped value is used both for the new note and in adopt(), so a very long recording
    // still matches the note made for it earlier.
    const qint64 d = std::min(co_await duration(meta, upload.file), longestDurationMs);
    // Reading the duration can take a while, so the gate is asked again before anything goes to
    // the server.
    if (!self || held(upload))
        co_return std::nullopt;
    CreateNoteBody body;
    body.title = title(meta.title);
    body.durationMs = d;
    if (meta.audioLayout == QString::fromUtf8("dual"))
        body.audioLayout = QString::fromUtf8("dual");

    // A note made before a crash, found on the server, is taken as this
    // recording's rather than made twice.
    if (upload.info.creatingSince) {
        // creatingSince is cleared both when a note is made and when creating fails. If it is
        // still set, an earlier run ended between the request and its answer, and the note may
        // exist unseen.
        const std::optional<QString> id = co_await adopt(body, *upload.info.creatingSince);
        if (!self)
            co_return std::nullopt;
        if (id) {
            noteMade(upload, *id);
            log(meta.id, QString::fromUtf8(" adopted note ") + *id + QString::fromUtf8(", made before a crash"));
            co_return upload;
        }
    }
    co_return co_await createNote(std::move(upload), std::move(body));
}

QCoro::Task<std::optional<UploadQueue::Upload>> UploadQueue::createNote(Upload upload, CreateNoteBody body)
{
    QPointer<UploadQueue> self(this);
    // A note looked for meanwhile: the account signed in may have changed.
    if (held(upload))
        co_return std::nullopt;
    UploadInfo &info = upload.info;
    // Saved before the request goes out. Without it, a crash after the server made the note would
    // leave no trace, and the next run would make a second one.
    info.creatingSince = now();
    commit(upload.meta, info, upload.folder);
    std::optional<CreatedNote> created;
    std::exception_ptr error;
    try {
        created = co_await m_transport->createNote(body);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return std::nullopt;
    if (error) {
        // The request failed in front of us, so the next try creates at once instead of looking
        // for a lost note.
        info.creatingSince.reset();
        handle(error, upload.meta, info, upload.folder, QString::fromUtf8("create"));
        co_return std::nullopt;
    }
    // An unusable address is no error here: upload.address stays empty and put() asks for another
    // through presign().
    const QUrl url(created->upload.url, QUrl::StrictMode);
    if (url.isValid() && !url.scheme().isEmpty())
        upload.address = url;
    noteMade(upload, created->note.id);
    log(upload.meta.id, QString::fromUtf8(" note ") + created->note.id + QString::fromUtf8(" created (")
                            + QString::number(body.durationMs) + QString::fromUtf8(" ms, ")
                            + (body.audioLayout ? QString::fromUtf8("dual") : QString::fromUtf8("mono"))
                            + QString::fromUtf8(")"));
    co_return upload;
}

void UploadQueue::noteMade(Upload &upload, const QString &noteId)
{
    upload.info.noteId = noteId;
    if (m_options.callSources)
        m_options.callSources->remember(upload.meta, noteId);
    // No audio has gone to this note yet, whatever an earlier note had received.
    upload.info.putDone = false;
    upload.info.creatingSince.reset();
    // One write both stores the id and drops creatingSince; two writes could leave a folder with
    // neither, and the note would be lost from sight.
    commit(upload.meta, upload.info, upload.folder);
}

// Tries the PUT up to maxAttempts times. The first attempt may use the address that came with the
// new note; each later one asks for a fresh address.
QCoro::Task<std::optional<UploadQueue::Upload>> UploadQueue::put(Upload upload, bool restarted)
{
    QPointer<UploadQueue> self(this);
    RecordingMeta &meta = upload.meta;
    UploadInfo &info = upload.info;
    // A refusal by status fails the recording rather than leaving it waiting,
    // whichever attempt it came on.
    bool mayWait = true;
    for (int attempt = 0;; ++attempt) {
        if (!upload.address) {
            if (held(upload))
                co_return std::nullopt;
            // The result is assigned back into the same object, so the references meta and info
            // stay good. No address afterwards means presign() has already dealt with the failure.
            upload = co_await presign(std::move(upload), restarted);
            if (!self || !upload.address)
                co_return std::nullopt;
        }

        info.state = UploadInfo::State::uploading;
        info.failure.reset();
        info.waitingFor.reset();
        info.lastError.reset();
        // Counts over all runs, while attempt starts from 0 in each call: with 5 stored, the first
        // try here stores 6 and is logged as attempt 1.
        info.attempts += 1;
        info.bytesTotal = upload.size;
        info.bytesSent = 0;
        commit(meta, info, upload.folder);
        // The commit above has just published 0 percent, so progress() stays quiet until the first
        // whole percent is reached.
        m_lastPublishedPercent.insert(meta.id, 0);
        log(meta.id,
            QString::fromUtf8(" PUT attempt %1 of %2, %3 bytes").arg(attempt + 1).arg(maxAttempts).arg(upload.size));

        const PutOutcome outcome = co_await m_transport->put(upload.file, *upload.address, progressSink(meta.id));
        if (!self)
            co_return std::nullopt;
        if (outcome.kind == PutOutcome::Kind::done) {
            info.bytesSent = upload.size;
            // Saved before mark() runs, so if marking fails or the process ends, the next run
            // marks the note without sending the audio again.
            info.putDone = true;
            commit(meta, info, upload.folder);
            log(meta.id, QString::fromUtf8(" PUT done"));
            co_return upload;
        }
        const QString text = failureText(outcome);
        log(meta.id, QString::fromUtf8(" PUT attempt %1 failed: ").arg(attempt + 1) + text);
        // Not set back by later attempts: a 500 followed by a stall on the last attempt still ends
        // as failed, not as waiting.
        if (outcome.kind == PutOutcome::Kind::status)
            mayWait = false;

        const bool again = co_await tryAgain(outcome, attempt);
        if (!self)
            co_return std::nullopt;
        if (again) {
            upload.address.reset();
            continue;
        }
        info.bytesSent = 0;
        if (mayWait) {
            info.state = UploadInfo::State::waiting;
            info.waitingFor = m_gate->online() ? UploadInfo::Wait::server : UploadInfo::Wait::connection;
        } else {
            info.state = UploadInfo::State::failed;
            info.failure = UploadInfo::Failure::error;
        }
        info.lastError = text;
        commit(meta, info, upload.folder);
        co_return std::nullopt;
    }
}

QCoro::Task<UploadQueue::Upload> UploadQueue::presign(Upload upload, bool restarted)
{
    QPointer<UploadQueue> self(this);
    std::exception_ptr error;
    try {
        const PresignedUpload presigned = co_await m_transport->presign(*upload.info.noteId);
        const QUrl url(presigned.uploadUrl, QUrl::StrictMode);
        // Thrown as a server error with status 0, which handle() treats like a passing server
        // problem, so the upload waits instead of failing.
        if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
            throw APIError::server(0, QString::fromUtf8("bad upload URL"));
        upload.address = url;
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return upload;
    // stepFailed() works on copies and may run the whole upload again with a new note. The info
    // returned here is then out of date, so put() must stop without committing it.
    if (error)
        co_await stepFailed(error, upload.meta, upload.info, upload.folder, QString::fromUtf8("presign"), restarted);
    co_return upload;
}

QString UploadQueue::failureText(const PutOutcome &outcome)
{
    switch (outcome.kind) {
    case PutOutcome::Kind::status: return QString::fromUtf8("The server answered %1.").arg(outcome.status);
    case PutOutcome::Kind::failed: return outcome.message;
    case PutOutcome::Kind::stalled: return QString::fromUtf8(kStalled);
    case PutOutcome::Kind::done: break;
    }
    return QString();
}

QCoro::Task<bool> UploadQueue::tryAgain(PutOutcome outcome, int attempt)
{
    // A status that no later try would change, or the last of the attempts,
    // ends the upload's turn; any other waits, then tries again while online.
    if ((outcome.kind == PutOutcome::Kind::status && stopsAtOnce(outcome.status)) || attempt + 1 >= maxAttempts)
        co_return false;
    QPointer<UploadQueue> self(this);
    const auto &delays = m_options.retryDelays;
    if (!delays.empty()) {
        // After attempt 0 the wait is delays[0]. Past the end the last delay repeats: with two
        // delays, attempt 2 gives k = min(3, 2) = 2, which is delays[1].
        const size_t k = std::min<size_t>(size_t(attempt + 1), delays.size());
        try {
            co_await m_options.clock->sleep(delays[k - 1]);
        } catch (...) {
            // A cut wait counts as over.
        }
        if (!self)
            co_return false;
    }
    // Asked after the wait, not before it, so a network lost meanwhile ends the turn instead of
    // using up another attempt.
    co_return m_gate->online();
}

QCoro::Task<> UploadQueue::mark(Upload upload, bool restarted)
{
    QPointer<UploadQueue> self(this);
    // The PUT took its time: the note is marked only by its own account.
    if (held(upload))
        co_return;
    UploadInfo &info = upload.info;
    std::exception_ptr error;
    try {
        co_await m_transport->markUploaded(*info.noteId);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    // putDone stays stored, so unless the note is gone the next turn comes straight back to this
    // step.
    if (error) {
        co_await stepFailed(error, upload.meta, info, upload.folder, QString::fromUtf8("uploaded"), restarted);
        co_return;
    }
    info.state = UploadInfo::State::uploaded;
    // prune() counts the days to keep from this time.
    info.uploadedAt = now();
    info.failure.reset();
    info.waitingFor.reset();
    info.lastError.reset();
    commit(upload.meta, info, upload.folder);
    log(upload.meta.id, QString::fromUtf8(" uploaded as note ") + *info.noteId);
}

QCoro::Task<> UploadQueue::restart(RecordingMeta meta, UploadInfo info, QString folder)
{
    log(meta.id, QString::fromUtf8(" note ") + info.noteId.value_or(QString::fromUtf8("?"))
                     + QString::fromUtf8(" is gone on the server; making a new one"));
    info.state = UploadInfo::State::waiting;
    info.noteId.reset();
    // The audio went to the note that is gone, so it has to be sent again to the new one.
    info.putDone = false;
    commit(meta, info, folder);
    // With true, another 404 goes to handle() and ends as failed, so a server that keeps losing
    // notes cannot cause an endless loop.
    co_await process(folder, true);
}

QCoro::Task<> UploadQueue::stepFailed(std::exception_ptr error, RecordingMeta meta, UploadInfo info, QString folder,
                                      QString step, bool restarted)
{
    if (isServer404(error) && !restarted)
        co_await restart(std::move(meta), std::move(info), std::move(folder));
    else
        handle(error, meta, info, folder, step);
}

// Sorts an error into waiting, which later runs try again, or failed, which needs retry() or a new
// launch. Either way the result is committed here and the caller has nothing left to save.
void UploadQueue::handle(const std::exception_ptr &error, RecordingMeta &meta, UploadInfo &info, const QString &folder,
                         const QString &step)
{
    log(meta.id, QStringLiteral(" ") + step + QStringLiteral(": ") + rendering(error));
    const std::optional<APIError> api = apiError(error);
    const auto wait = [&](UploadInfo::Wait reason, std::optional<QString> text) {
        info.state = UploadInfo::State::waiting;
        info.waitingFor = reason;
        info.lastError = std::move(text);
        info.bytesSent = 0;
    };
    // Status 0 is what presign() throws for a bad address. So 0, 408, 429 and 503 wait for the
    // server, while 400 or 403 falls through to failed.
    if (api && api->kind() == APIError::Kind::Server
        && (api->status() == 0 || api->status() == 408 || api->status() == 429 || api->status() >= 500)) {
        wait(UploadInfo::Wait::server,
             QStringLiteral("Velto had a problem (%1). It tries again in a few minutes.").arg(api->status()));
    } else if (api && api->kind() == APIError::Kind::Transport) {
        // No answer while the gate says online is put down to the server; otherwise the upload
        // waits for the network.
        wait(m_gate->online() ? UploadInfo::Wait::server : UploadInfo::Wait::connection,
             QStringLiteral("Can't reach Velto."));
    } else if (api && api->kind() == APIError::Kind::Unauthorized) {
        // No text is stored, because signing in again settles it and the waiting reason says
        // enough.
        wait(UploadInfo::Wait::signIn, std::nullopt);
    } else {
        info.state = UploadInfo::State::failed;
        info.failure = UploadInfo::Failure::error;
        info.lastError = sentence(error, QStringLiteral("Unknown error"));
    }
    commit(meta, info, folder);
}

// Read from the folders rather than the cache, so notes of all stored recordings count, and
// adopt() cannot give one note to two of them.
QSet<QString> UploadQueue::noteIdsInUse() const
{
    QSet<QString> ids;
    for (const RecordingFiles::Entry &entry : RecordingFiles::all(m_root))
        if (const std::optional<QString> id = infoOf(entry.meta).noteId)
            ids.insert(*id);
    return ids;
}

QCoro::Task<std::optional<QString>> UploadQueue::adopt(CreateNoteBody body, QDateTime since)
{
    const QSet<QString> inUse = noteIdsInUse();
    QList<NoteSummary> notes;
    try {
        notes = co_await m_transport->recentNotes();
    } catch (...) {
        // An unreadable list counts as no match, and create() goes on to make a new note.
        co_return std::nullopt;
    }
    // The window runs from one minute before the stored time to ten minutes after it, as the two
    // clocks may differ: for 12:00:00 it takes notes from 11:59:00 to 12:10:00.
    const qint64 from = since.toMSecsSinceEpoch() - 60'000;
    const qint64 to = since.toMSecsSinceEpoch() + 600'000;
    std::optional<QString> found;
    int candidates = 0;
    for (const NoteSummary &note : notes) {
        if (inUse.contains(note.id) || note.createdAt < from || note.createdAt > to)
            continue;
        if (note.status != QLatin1String("uploading") && note.status != QLatin1String("failed"))
            continue;
        // Up to two seconds apart still matches: 60,000 ms against 62,000 ms passes, 62,001 ms
        // does not. A note without a duration is never taken.
        if (!note.durationMs || distance(*note.durationMs, body.durationMs) > 2000)
            continue;
        // Compared only when the recording has a title to send; without one, the note's title says
        // nothing either way.
        if (body.title && note.title != body.title)
            continue;
        ++candidates;
        found = note.id;
    }
    // Two matches cannot be told apart, and taking the wrong one would put this audio into another
    // recording's note, so a new note is made instead.
    if (candidates != 1)
        co_return std::nullopt;
    co_return found;
}

// Takes the first source that gives a positive length: the stored value, then the audio file, then
// the span from start to end. The span is held at 0 in case the clock was set back during the
// recording.
QCoro::Task<qint64> UploadQueue::duration(RecordingMeta meta, QString file)
{
    if (meta.durationMs && *meta.durationMs > 0)
        co_return *meta.durationMs;
    const std::optional<qint64> read = co_await m_options.durationOf(file);
    if (read && *read > 0)
        co_return *read;
    if (meta.endedAt)
        co_return std::max<qint64>(0, meta.startedAt.msecsTo(*meta.endedAt));
    co_return 0;
}

QCoro::Task<std::optional<qint64>> UploadQueue::audioDuration(QString file)
{
    // Decodes the file from start to end, so it runs on a pool thread and the queue's thread stays
    // free meanwhile.
    QFuture<std::optional<qint64>> reading = QtConcurrent::run([file]() -> std::optional<qint64> {
        try {
            Platform::FfmpegAudioFiles files;
            const std::unique_ptr<Platform::AudioFileReader> reader = files.open(file);
            const double rate = reader->sampleRate();
            const int channels = reader->channels();
            if (rate <= 0 || channels <= 0)
                return std::nullopt;
            constexpr int chunk = 8192;
            auto planes = std::vector<std::vector<float>>(size_t(channels), std::vector<float>(size_t(chunk)));
            std::vector<float *> pointers;
            for (auto &plane : planes)
                pointers.push_back(plane.data());
            qint64 frames = 0;
            // The length comes from the frames really decoded; a read of 0 frames ends the loop.
            while (const int n = reader->read(pointers.data(), chunk))
                frames += n;
            // 480,000 frames at 48,000 Hz give 10,000 ms. The rate was checked above, so this does
            // not divide by zero.
            return qint64(std::llround(double(frames) * 1000.0 / rate));
        } catch (const std::exception &) {
            return std::nullopt;
        }
    });
    const std::optional<qint64> duration = co_await reading;
    co_return duration;
}

void UploadQueue::progress(const QString &id, qint64 sent, qint64 total)
{
    Q_UNUSED(total);
    const auto it = m_cache.find(id);
    // Reports are queued and can arrive late; once the upload has left the uploading state, or the
    // recording the cache, they are dropped.
    if (it == m_cache.end() || it->upload.state != UploadInfo::State::uploading)
        return;
    // The size put() stored is the total, not the one the transport reports, so the percentage
    // keeps one base.
    const qint64 f = it->upload.bytesTotal;
    it->upload.bytesSent = f > 0 ? std::min(sent, f) : sent;
    const qint64 percent = UploadItem::percentOf(sent, f);
    // Publishes once per whole percent: of 1,000,000 bytes, 254,000 and 259,999 are both 25
    // percent, so the second only updates the cache.
    if (m_lastPublishedPercent.value(id, -1) == percent)
        return;
    m_lastPublishedPercent.insert(id, percent);
    publish();
}

// Gives the transport a callback that moves each report to the queue's own thread, where the cache
// is used. self is tested again there, since the queue may be gone before the queued call runs.
UploadTransport::Progress UploadQueue::progressSink(const QString &id)
{
    QPointer<UploadQueue> self(this);
    return [self, id](qint64 sent, qint64 expected) {
        if (!self)
            return;
        QMetaObject::invokeMethod(
            self.data(),
            [self, id, sent, expected] {
                if (self)
                    self->progress(id, sent, expected);
            },
            Qt::QueuedConnection);
    };
}

QCoro::Task<> UploadQueue::retry(QString id)
{
    const QString folder = RecordingFiles(m_root).folderOf(id);
    if (folder.isEmpty())
        co_return;
    std::optional<RecordingMeta> meta = RecordingFiles::readMeta(folder);
    if (!meta)
        co_return;
    UploadInfo info = infoOf(*meta);
    if (info.state == UploadInfo::State::uploaded)
        co_return;
    // begin() skips a failed upload, so it has to be waiting again before the run. The note id and
    // putDone stay, and the work goes on where it stopped.
    if (info.state == UploadInfo::State::failed) {
        info.state = UploadInfo::State::waiting;
        info.failure.reset();
        info.lastError.reset();
    }
    commit(*meta, info, folder);
    log(meta->id, QString::fromUtf8(" retry asked"));
    // Starts a whole pass, so other waiting recordings are tried as well.
    co_await run();
}

// Has to come before the first run: uploading is then surely left over from a process that ended,
// whereas during a PUT this would reset a live upload. A failed upload without a stored failure
// stays as it is.
void UploadQueue::prepareForLaunch()
{
    for (RecordingFiles::Entry entry : RecordingFiles::all(m_root)) {
        if (!entry.meta.upload)
            continue;
        UploadInfo info = infoOf(entry.meta);
        if (info.state == UploadInfo::State::uploading) {
            info.state = UploadInfo::State::waiting;
            info.waitingFor.reset();
        } else if (info.state == UploadInfo::State::failed && info.failure) {
            info.state = UploadInfo::State::waiting;
            info.failure.reset();
        } else {
            continue;
        }
        commit(entry.meta, info, entry.folder);
    }
    rescan();
}

void UploadQueue::prune(int keepDays)
{
    // A negative number keeps everything, while 0 removes an uploaded recording at the next prune.
    if (keepDays < 0)
        return;
    // Widened before multiplying, because 25 days are already 2,160,000,000 ms, more than a 32-bit
    // int holds.
    const qint64 limitMs = qint64(keepDays) * 24 * 60 * 60 * 1000;
    const QDateTime at = now();
    for (const RecordingFiles::Entry &entry : RecordingFiles::all(m_root)) {
        const UploadInfo info = infoOf(entry.meta);
        // A folder is deleted only once its upload is complete and dated; waiting and failed
        // recordings stay, however old.
        if (info.state != UploadInfo::State::uploaded || !info.uploadedAt)
            continue;
        if (info.uploadedAt->msecsTo(at) < limitMs)
            continue;
        QDir(entry.folder).removeRecursively();
        m_cache.remove(entry.meta.id);
        log(entry.meta.id, QStringLiteral(" pruned (on the server since ")
                               + info.uploadedAt->toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                               + QStringLiteral(" +0000)"));
    }
    // Published once after the loop, so the observer gets one new list rather than one for each
    // folder removed.
    publish();
}

} // namespace Velto

#include "moc_UploadQueue.cpp"
