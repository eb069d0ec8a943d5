/*
 * Uploads the dictation history in windows read from a stored byte offset, and moves that offset
 * on only when both the session batch and the edit markers of a window were accepted or passed
 * over. Timers set up by schedule() call drain(), which lets one loop run at a time and has
 * drainOnce() read, send and store window by window. rewrite() and erase() change the same file,
 * so they raise m_generation and m_rewriting before they first suspend, and a drain that was
 * waiting on the network then drops its outdated offset. Members may be gone after a suspension,
 * so the coroutines test a QPointer before they touch them again.
 */
#include "Features/Dictation/Records/DictationSync.h"

#include "Backend/APIError.h"
#include "Backend/Endpoints.h"
#include "Features/Dictation/Foundation/DictationLog.h"
#include "Platform/UserDefaults.h"

#include <QCoro/QCoroSignal>
#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtCore/QSysInfo>
#include <QtCore/QUuid>

namespace Velto {

namespace {

// The kinds sessionItem() lets through. "edited" lines take their own path in readWindow(), and a
// line of another kind is consumed without being uploaded.
const QString syncable[] = {QStringLiteral("inserted"), QStringLiteral("failed"), QStringLiteral("cancelled")};

QString yesNo(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Free coroutines hold their client by value: a request in flight never
// reads a client that went away with its owner.
QCoro::Task<SessionBatchResponse> sendBatchVia(APIClient api, SessionBatchBody body)
{
    auto request = api.send(Endpoints::syncDictationSessions<SessionBatchResponse>(body));
    co_return co_await std::move(request);
}

QCoro::Task<> markEditsVia(APIClient api, EditMarkersBody body)
{
    auto request = api.send(Endpoints::syncDictationEdits(body.toJson()));
    co_await std::move(request);
}

QCoro::Task<DeviceRegisterResponse> registerVia(APIClient api, DeviceRegisterBody body)
{
    auto request = api.send(Endpoints::registerDictationDevice<DeviceRegisterResponse>(body));
    co_return co_await std::move(request);
}

QString batchLine(qsizetype items, const SessionBatchResponse &answer)
{
    return QStringLiteral("sync batch items=%1 received=%2 stored=%3 keepText=%4")
        .arg(items)
        .arg(answer.received)
        .arg(answer.stored)
        .arg(yesNo(answer.keepText));
}

QString editsLine(qsizetype count)
{
    return QStringLiteral("sync edits count=%1").arg(count);
}

QString registerLine(const DeviceRegisterResponse &answer)
{
    return QStringLiteral("sync register ok enabled=%1 keepText=%2").arg(yesNo(answer.enabled), yesNo(answer.keepText));
}

QString passedOverLine(qint64 bytes)
{
    return QStringLiteral("sync passed over a line of %1 bytes, longer than one upload window").arg(bytes);
}

// Returns the offset just past the first line feed at or after `from`, or nullopt when the file
// ends or a read fails first. With `from` 1,000,000 and the line feed at index 10 of the second
// slice, `at` has grown to 1,065,536 and the result is 1,065,547.
std::optional<qint64> nextLineEnd(QFile &file, qint64 from)
{
    // Scanned in slices, so an oversized line never sits in memory whole.
    if (!file.seek(from))
        return std::nullopt;
    qint64 at = from;
    for (;;) {
        const QByteArray slice = file.read(65'536);
        if (slice.isEmpty())
            return std::nullopt;
        const qsizetype lf = slice.indexOf('\n');
        if (lf >= 0)
            return at + lf + 1;
        at += slice.size();
    }
}

} // namespace

DeviceFacts DeviceFacts::current()
{
    DeviceFacts facts;
    facts.name = machineName(QSysInfo::machineHostName());
    QString os = QSysInfo::prettyProductName();
    if (!QSysInfo::kernelVersion().isEmpty())
        os += QStringLiteral(" (kernel %1)").arg(QSysInfo::kernelVersion());
    facts.osVersion = os;
    const QString app = QCoreApplication::applicationVersion();
    // An empty version leaves the field unset, so the registration carries no value instead of an
    // empty one.
    if (!app.isEmpty())
        facts.appVersion = app;
    return facts;
}

QString DeviceFacts::machineName(const QString &host)
{
    // 6 is the length of ".local", so "studio.local" gives "studio". The comparison is
    // case-sensitive, and a name that ends otherwise is returned unchanged.
    return host.endsWith(QLatin1String(".local")) ? host.chopped(6) : host;
}

DictationSync::Operations DictationSync::Operations::fromApi(const APIClient &api)
{
    Operations ops;
    // Each lambda holds its own copy of the client, so the operations stay usable after the `api`
    // reference passed in here has ended.
    ops.sendBatch = [api](SessionBatchBody body) { return sendBatchVia(api, std::move(body)); };
    ops.markEdits = [api](EditMarkersBody body) { return markEditsVia(api, std::move(body)); };
    ops.registerDevice = [api](DeviceRegisterBody body) { return registerVia(api, std::move(body)); };
    return ops;
}

DictationSync::DictationSync(Deps deps, QObject *parent) : QObject(parent), m_deps(std::move(deps))
{
    Q_ASSERT(m_deps.defaults);
    if (!m_deps.sleep)
        m_deps.sleep = [](std::chrono::milliseconds duration, CancelToken token) { return sleepFor(duration, token); };
    Platform::UserDefaults &defaults = *m_deps.defaults;
    // An empty stored id counts as missing. A new one is written back at once, so that later
    // launches register under the same id.
    if (const auto stored = defaults.stringValue(installIdKey); stored && !stored->isEmpty()) {
        m_installId = *stored;
    } else {
        m_installId = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
        defaults.set(installIdKey, m_installId);
    }
    // Only a stored integer counts; a negative one reads as the start.
    if (const auto value = defaults.object(offsetKey); value && std::holds_alternative<qint64>(*value))
        m_offset = std::max<qint64>(0, std::get<qint64>(*value));
    // With no stored boolean m_keepText stays true, which is why adoptKeepText() has to come
    // before the first drain.
    if (const auto value = defaults.object(keepTextKey); value && std::holds_alternative<bool>(*value))
        m_keepText = std::get<bool>(*value);
}

DictationSync::~DictationSync() = default;

void DictationSync::log(const QString &line) const
{
    if (m_deps.log)
        m_deps.log(line);
    else if (m_deps.dictationLog)
        m_deps.dictationLog->append(line);
}

void DictationSync::setKeepText(bool keep)
{
    // Answers repeat the flag on each batch; the settings are written only when it changes. A
    // window already read keeps the text choice it was built with, the next one uses the new
    // value.
    if (keep == m_keepText)
        return;
    m_keepText = keep;
    m_deps.defaults->set(keepTextKey, keep);
}

void DictationSync::adoptKeepText(bool keep)
{
    setKeepText(keep);
}

// Memory and settings change together, so a restart resumes at the offset the running drains use.
void DictationSync::storeOffset(qint64 offset)
{
    m_offset = offset;
    m_deps.defaults->set(offsetKey, offset);
}

// Turns a captured exception into a log line by rethrowing it, so `error` must not be null.
void DictationSync::note(const QString &what, const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const APIError &e) {
        if (e.kind() == APIError::Kind::Transport)
            return; // offline: the next drain tries again, nothing to report
        log(QStringLiteral("sync %1 failed: %2").arg(what, QString::fromUtf8(e.what())));
    } catch (const std::exception &e) {
        log(QStringLiteral("sync %1 failed: %2").arg(what, QString::fromUtf8(e.what())));
    } catch (...) {
        log(QStringLiteral("sync %1 failed: unknown error").arg(what));
    }
}

// Decides whether a window's part is given up. With a 422 for the same part at the same offset,
// the first and second drain return false and leave the offset alone; the third returns true and
// the caller goes on as if the part had been sent.
bool DictationSync::failed(const QString &what, qint64 at, qsizetype count, const std::exception_ptr &error)
{
    // A refusal that a resend cannot change (a 4xx other than "signed out"
    // or "no such route") would block every later line forever.
    int status = 0;
    try {
        std::rethrow_exception(error);
    } catch (const APIError &e) {
        if (e.kind() == APIError::Kind::Server && e.status() >= 400 && e.status() < 500 && e.status() != 401
            && e.status() != 404)
            status = e.status();
    } catch (...) {
    }
    if (status == 0) {
        // Any other failure breaks the row: after 422, 422 and a lost connection, the next 422
        // counts as the first again.
        m_refusal = {};
        note(what, error);
        return false;
    }
    // Part, offset and status must all match. A different status at the same offset starts a new
    // row at 1.
    if (m_refusal.what == what && m_refusal.offset == at && m_refusal.status == status)
        ++m_refusal.count;
    else
        m_refusal = {what, at, status, 1};
    if (m_refusal.count < refusalsBeforePassingOver) {
        note(what, error);
        return false;
    }
    log(QStringLiteral("sync %1 refused (%2) on %3 drains in a row, passing over %4 %5")
            .arg(what)
            .arg(status)
            .arg(refusalsBeforePassingOver)
            .arg(count)
            .arg(what == QLatin1String("batch") ? QStringLiteral("items") : QStringLiteral("markers")));
    // Cleared so that the next refused window has to collect its own three refusals.
    m_refusal = {};
    return true;
}

QCoro::Task<std::optional<DeviceRegisterResponse>> DictationSync::registerDevice(QMap<QString, bool> permissions,
                                                                                 QMap<QString, QString> settings)
{
    DeviceRegisterBody body;
    body.installId = m_installId;
    body.name = m_deps.device.name;
    body.osVersion = m_deps.device.osVersion;
    body.appVersion = m_deps.device.appVersion;
    body.permissions = std::move(permissions);
    body.settings = std::move(settings);

    QPointer<DictationSync> self(this);
    std::optional<DeviceRegisterResponse> answer;
    std::exception_ptr failure;
    try {
        auto request = m_deps.operations.registerDevice(std::move(body));
        answer = co_await std::move(request);
    } catch (...) {
        failure = std::current_exception();
    }
    // With the owner gone only the local answer may be used. After a failed request it is still
    // empty, so the caller gets nullopt, without a log line.
    if (!self)
        co_return answer;
    if (failure) {
        self->note(QString::fromLatin1("register"), failure);
        co_return std::nullopt;
    }
    self->m_enabled = answer->enabled;
    self->setKeepText(answer->keepText);
    self->log(registerLine(*answer));
    co_return answer;
}

void DictationSync::schedule()
{
    const QPointer<DictationSync> self(this);
    // Copied into both tasks, so they can sleep without reading m_deps from an object that may
    // have been destroyed.
    const Sleep sleep = m_deps.sleep;
    if (!m_ticker.isSet()) {
        m_ticker = start([self, sleep](CancelToken token) -> QCoro::Task<> {
            while (!token.isCancelled()) {
                try {
                    auto nap = sleep(tick, token);
                    co_await std::move(nap);
                } catch (const Cancelled &) {
                    co_return;
                } catch (...) {
                }
                // The owner can go away or the task be cancelled during the sleep, so both are
                // tested again before the drain.
                if (token.isCancelled() || !self)
                    co_return;
                // Awaited, so the next 300 s start when this drain returns and a slow upload does
                // not pile up ticks. If another drain is running, this returns at once.
                co_await self->drain();
            }
        });
    }
    // Unlike the ticker, this task is set anew on each call, which makes the 2 s count from the
    // latest one.
    m_pending = start([self, sleep](CancelToken token) -> QCoro::Task<> {
        auto nap = sleep(debounce, token);
        co_await std::move(nap);
        if (token.isCancelled() || !self)
            co_return;
        co_await self->drain();
    });
}

QCoro::Task<> DictationSync::drain()
{
    // A second caller returns before its lines are uploaded; the running loop does the work for
    // it. Several calls during one pass share a single extra pass.
    if (m_draining) {
        m_drainAgain = true;
        co_return;
    }
    m_draining = true;
    m_drainAgain = false;
    QPointer<DictationSync> self(this);
    co_await drainOnce();
    while (self && self->m_drainAgain) {
        // Lowered before the pass, so a call that arrives while it is suspended is seen by the
        // loop condition.
        self->m_drainAgain = false;
        co_await self->drainOnce();
    }
    if (!self)
        co_return;
    // Lowered before the signal, so a slot that calls drain() starts a new loop instead of only
    // setting m_drainAgain. Nothing touches the object after the signal.
    self->m_draining = false;
    emit self->drained();
}

// Handles up to eight windows, then leaves the rest to a later drain. An early return keeps the
// offset, so the same window is read again next time.
QCoro::Task<> DictationSync::drainOnce()
{
    QPointer<DictationSync> self(this);
    for (int pass = 0; pass < passesPerDrain; ++pass) {
        if (self->m_rewriting)
            co_return;
        // Taken together with the offset and before the read; comparing it after the requests
        // shows whether the file was rewritten in between.
        const quint64 generation = self->m_generation;
        const qint64 from = self->m_offset;
        const Window window = readWindow(self->m_deps.historyPath, from, self->m_keepText);
        // Nothing was consumed: the file is missing, ends at the offset, or holds only an
        // unfinished line there. A file that shrank gives a smaller `next` and does not stop here.
        if (window.next == from)
            co_return;
        if (window.passedOver > 0)
            self->log(passedOverLine(window.passedOver));

        if (!window.items.isEmpty()) {
            std::optional<SessionBatchResponse> answer;
            std::exception_ptr failure;
            try {
                SessionBatchBody body{self->m_installId, window.items};
                auto request = self->m_deps.operations.sendBatch(std::move(body));
                answer = co_await std::move(request);
            } catch (...) {
                failure = std::current_exception();
            }
            if (!self)
                co_return;
            if (failure) {
                // True means the batch is passed over, and the markers of the same window are
                // still sent below.
                if (!self->failed(QString::fromLatin1("batch"), from, window.items.size(), failure))
                    co_return;
            } else {
                // Only a batch row ends here. A window whose markers are refused sends its batch
                // again on each drain, and clearing the markers' row on that success would keep it
                // from ever reaching three.
                if (self->m_refusal.what == QLatin1String("batch"))
                    self->m_refusal = {};
                self->log(batchLine(window.items.size(), *answer));
                self->setKeepText(answer->keepText);
                if (answer->stored > 0)
                    emit self->stored();
            }
        }
        // Sent after the batch, so a marker follows a dictation from the same window. If this
        // fails, the offset stays put and the batch goes out again as well.
        if (!window.edits.isEmpty()) {
            std::exception_ptr failure;
            try {
                EditMarkersBody body{window.edits};
                auto request = self->m_deps.operations.markEdits(std::move(body));
                co_await std::move(request);
            } catch (...) {
                failure = std::current_exception();
            }
            if (!self)
                co_return;
            if (failure) {
                if (!self->failed(QString::fromLatin1("edits"), from, window.edits.size(), failure))
                    co_return;
            } else {
                if (self->m_refusal.what == QLatin1String("edits"))
                    self->m_refusal = {};
                self->log(editsLine(window.edits.size()));
            }
        }
        // A rewrite ran meanwhile: `next` points into the old file.
        if (self->m_generation != generation || self->m_rewriting)
            co_return;
        // Reached also by windows with nothing to send, so lines that are skipped or unreadable do
        // not hold the sync back.
        self->storeOffset(window.next);
        if (!window.more)
            co_return;
    }
}

// `history` is used after a suspension, so it must outlive the task. The counters go up before the
// first wait, which keeps drains out even while this rewrite is still queued behind another.
QCoro::Task<> DictationSync::rewrite(DictationHistory &history, DictationHistory::Transform transform)
{
    ++m_generation;
    ++m_rewrites;
    m_rewriting = true;
    QPointer<DictationSync> self(this);
    // One at a time, each with the offset the one before it left.
    while (self && self->m_historyBusy)
        co_await qCoro(self.data(), &DictationSync::rewriteEnded);
    if (!self)
        co_return;
    self->m_historyBusy = true;
    auto rewriting = history.rewrite(self->m_offset, std::move(transform));
    const qint64 moved = co_await std::move(rewriting);
    if (!self)
        co_return;
    // Stored before the busy flag falls, because the next waiter passes m_offset to its own
    // rewrite.
    self->storeOffset(moved);
    self->m_historyBusy = false;
    // With two overlapping rewrites the count goes from 2 to 1 and drains stay blocked; only the
    // second, bringing it to 0, lets them in.
    self->m_rewriting = --self->m_rewrites > 0;
    emit self->rewriteEnded();
}

QCoro::Task<> DictationSync::erase(DictationHistory &history)
{
    ++m_generation;
    ++m_rewrites;
    m_rewriting = true;
    QPointer<DictationSync> self(this);
    while (self && self->m_historyBusy)
        co_await qCoro(self.data(), &DictationSync::rewriteEnded);
    if (!self)
        co_return;
    self->m_historyBusy = true;
    auto erasing = history.erase();
    co_await std::move(erasing);
    if (!self)
        co_return;
    self->storeOffset(0);
    self->m_historyBusy = false;
    self->m_rewriting = --self->m_rewrites > 0;
    emit self->rewriteEnded();
}

std::optional<SessionItem> DictationSync::sessionItem(const HistoryLine &line, bool keepText)
{
    if (std::find(std::begin(syncable), std::end(syncable), line.kind) == std::end(syncable))
        return std::nullopt;
    if (line.clientKey.isEmpty() || line.ts < 1)
        return std::nullopt;
    return SessionItem::from(line, keepText);
}

// Reads up to 1,000,000 bytes and consumes whole lines only. From offset 100 the bytes "a\nbc"
// give `next` 102; "bc" waits until its line feed has been written.
DictationSync::Window DictationSync::readWindow(const QString &path, qint64 from, bool keepText)
{
    Window window;
    window.next = from;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return window;
    const qint64 end = file.size();
    // A file shorter than the offset is no longer the one that was consumed, so reading starts
    // over: with `from` 5000 and a size of 1200, `start` is 0. An equal size means there is
    // nothing new.
    const qint64 start = end < from ? 0 : from;
    window.next = start;
    if (start >= end)
        return window;
    if (!file.seek(start))
        return window;
    const QByteArray data = file.read(std::min(windowBytes, end - start));
    if (data.isEmpty())
        return window;

    qsizetype lineStart = 0;
    for (;;) {
        const qsizetype lf = data.indexOf('\n', lineStart);
        if (lf < 0)
            break;
        const qint64 lineEnd = start + lf + 1;
        const QByteArrayView bytes(data.constData() + lineStart, lf - lineStart);
        lineStart = lf + 1;
        // A line that does not decode adds nothing, yet `next` still moves past it.
        const std::optional<HistoryLine> line = DictationHistory::decode(bytes);
        if (line) {
            if (line->kind == QLatin1String("edited")) {
                if (!line->clientKey.isEmpty())
                    window.edits.append(line->clientKey);
            } else if (auto item = sessionItem(*line, keepText)) {
                // On the 251st item `next` still points at the end of the line before it, so that
                // item is read again as the first of the next window. Markers do not count towards
                // the limit.
                if (window.items.size() >= windowItems) {
                    window.more = true;
                    return window; // this line opens the next window
                }
                window.items.append(std::move(*item));
            }
        }
        window.next = lineEnd;
    }
    // A whole window without a line end can never be consumed line by line:
    // pass that one line over (its end may lie further on), else the sync
    // would stop here for good.
    if (window.next == start && data.size() == windowBytes) {
        // If no line end is found, `next` stays at the start and the line is tried again later.
        // With start 0 and the line feed at 1,200,000, both `passedOver` and `next` become
        // 1,200,001.
        if (const auto lineEnd = nextLineEnd(file, start + windowBytes)) {
            window.passedOver = *lineEnd - start;
            window.next = *lineEnd;
        }
    }
    // Also true when only an unfinished tail is left; the following pass then consumes nothing and
    // ends the drain.
    window.more = window.next < end;
    return window;
}

} // namespace Velto

#include "moc_DictationSync.cpp"
