/*
 * Runs the upload queue for the app and puts its state into words. Passes over the queue are
 * started by launch, a new recording, a retry, a returning network, a steady ticker and a timed
 * retry when the service didn't answer. The queue reports each list through the observer made by
 * sink(), which numbers it and posts it to this object; apply() then stores it, announces finished
 * uploads and plans the next service retry. The text methods read that stored list together with
 * the gate, which the queue shares and which knows the network, sign-in and account. launch() must
 * come first, since it sets the observer.
 */
#include "Features/Uploads/UploadCenter.h"

#include "Features/Uploads/UploadGate.h"
#include "Features/Uploads/UploadLog.h"
#include "Features/Uploads/UploadTransport.h"
#include "Models/TextUnits.h"
#include "Platform/Clock.h"
#include "Platform/Network/NetworkPath.h"

#include <QtCore/QLocale>
#include <QtCore/QPointer>

#include <algorithm>
#include <mutex>

namespace Velto {

namespace {

bool isCall(const UploadItem &item)
{
    // Case and position don't matter: "Weekly Call" makes the item a call, and a title without
    // those letters makes it a recording.
    return item.title.toLower().contains(QLatin1String("call"));
}

QString noun(const UploadItem &item)
{
    return isCall(item) ? QStringLiteral("call") : QStringLiteral("recording");
}

bool waitsForServer(const UploadItem &item)
{
    return item.upload.state == UploadInfo::State::waiting && item.upload.waitingFor == UploadInfo::Wait::server;
}

// The time of the next try as this computer writes times, with seconds:
// the tries are seconds apart.
QString clockWithSeconds(const QDateTime &at)
{
    const QLocale locale;
    // "HH:mm" becomes "HH:mm:ss" and "h:mm AP" becomes "h:mm:ss AP". A format that already has
    // seconds is left alone, or they would appear twice.
    QString format = locale.timeFormat(QLocale::ShortFormat);
    if (!format.contains(QLatin1String("ss")))
        format.replace(QLatin1String("mm"), QLatin1String("mm:ss"));
    return locale.toString(at.toLocalTime().time(), format);
}

} // namespace

std::optional<RecordingAccount> UploadCenter::heldForAccount(const UploadItem &item) const
{
    // Only a waiting upload waits for its account; a failed one needs Retry.
    if (!item.account || item.upload.state != UploadInfo::State::waiting)
        return std::nullopt;
    // The gate is asked at every call, so the answer changes as soon as the right account signs
    // in, without a new list.
    if (m_gate->admits(item.account->id))
        return std::nullopt;
    return item.account;
}

Hooks UploadCenter::Deps::hooks() const
{
    return {
        VELTO_HOOK(*this, networkPath),
        VELTO_HOOK(*this, queue.clock),
        VELTO_HOOK(*this, queue.callSources),
        VELTO_HOOK(*this, done),
    };
}

UploadCenter::UploadCenter(QString root, std::shared_ptr<UploadTransport> transport, Deps deps, QObject *parent)
    : QObject(parent), m_root(std::move(root)), m_path(deps.networkPath), m_done(deps.done), m_hooks(deps.hooks()),
      m_gate(std::make_shared<UploadGate>())
{
    if (deps.clock) {
        m_clock = deps.clock;
    } else {
        // With no clock given the center owns one, so m_clock is set either way and is used below
        // without a null check.
        m_ownClock = std::make_unique<Platform::SystemClock>();
        m_clock = m_ownClock.get();
    }
    if (!deps.logsDir.isEmpty())
        m_log = std::make_shared<UploadLog>(deps.logsDir);
    // Moved only here, because the initialisers call deps.hooks(), which names fields of these
    // same options.
    UploadQueue::Options options = std::move(deps.queue);
    // A clock or log given in the queue's own options wins; otherwise the queue shares the
    // center's. The log is passed as a bare pointer, so m_log has to stay alive as long as the
    // queue uses it.
    if (!options.clock)
        options.clock = m_clock;
    if (!options.log)
        options.log = m_log.get();
    m_queue = std::make_unique<UploadQueue>(m_root, std::move(transport), m_gate, std::move(options));
}

UploadCenter::UploadCenter(QString root, std::shared_ptr<UploadTransport> transport, QObject *parent)
    : UploadCenter(std::move(root), std::move(transport), Deps{}, parent)
{
}

UploadCenter::~UploadCenter() = default;

UploadQueue::Observer UploadCenter::sink()
{
    // Shared by all copies of the observer, so they draw from one sequence. The lock keeps two
    // threads from taking the same number.
    struct Counter {
        std::mutex lock;
        quint64 value = 0;
    };
    auto counter = std::make_shared<Counter>();
    QPointer<UploadCenter> self(this);
    return [counter, self](const QList<UploadItem> &list) {
        quint64 n = 0;
        {
            std::lock_guard guard(counter->lock);
            n = ++counter->value;
        }
        if (!self)
            return;
        // Queued, so apply() runs on this object's thread and after the observer has returned,
        // even when the queue reports from that same thread. The pointer is tested again on
        // arrival, as the center may be gone by then.
        QMetaObject::invokeMethod(
            self.data(),
            [self, list, n] {
                if (self)
                    self->apply(list, n);
            },
            Qt::QueuedConnection);
    };
}

QCoro::Task<> UploadCenter::launch(int keepDays)
{
    // The observer goes in before the queue is touched, so that a list published by the next two
    // calls isn't lost. The pass itself is only started by kick(): awaiting launch() doesn't wait
    // for any upload.
    m_queue->setObserver(sink());
    m_queue->prepareForLaunch();
    m_queue->prune(keepDays);
    startMonitor();
    startTicker();
    kick();
    co_return;
}

void UploadCenter::kick()
{
    // Kicked when the gate opens: the items' words ("Waiting for you to
    // sign in") follow at once, not only when the pass reaches them.
    emit itemsChanged();
    // The pointer is a parameter and not a capture: parameters live in the coroutine's frame,
    // while captures would die with this temporary lambda at the first suspension. It is weak
    // because the queue can be destroyed before the coroutine gets to it.
    spawn([](QPointer<UploadQueue> queue) -> QCoro::Task<> {
        if (queue)
            co_await queue->run();
    }(QPointer<UploadQueue>(m_queue.get())));
}

void UploadCenter::saved(const QString &id)
{
    emit itemsChanged();
    // The id is passed by value for the same reason: the caller's string may be gone while the
    // upload still runs.
    spawn([](QPointer<UploadQueue> queue, QString id) -> QCoro::Task<> {
        if (queue)
            co_await queue->upload(std::move(id));
    }(QPointer<UploadQueue>(m_queue.get()), id));
}

void UploadCenter::retry(const QString &id)
{
    spawn([](QPointer<UploadQueue> queue, QString id) -> QCoro::Task<> {
        if (queue)
            co_await queue->retry(id);
    }(QPointer<UploadQueue>(m_queue.get()), id));
}

void UploadCenter::apply(const QList<UploadItem> &list, quint64 seq)
{
    // Lists can arrive out of order when several threads report. If number 5 is applied before 4
    // arrives, 4 is dropped, so an older state never replaces a newer one.
    if (seq <= m_lastSeq)
        return;
    m_lastSeq = seq;
    QSet<QString> uploaded;
    for (const UploadItem &item : list)
        if (item.upload.state == UploadInfo::State::uploaded)
            uploaded.insert(item.id);
    // The first list only sets the baseline: what it already shows as uploaded is not announced.
    // From then on an item is announced when it is uploaded now, wasn't in the previous list's set
    // and has a note.
    if (m_knownUploaded) {
        QPointer<UploadCenter> self(this);
        for (const UploadItem &item : list) {
            if (item.upload.state != UploadInfo::State::uploaded || m_knownUploaded->contains(item.id)
                || !item.upload.noteId)
                continue;
            if (m_done)
                m_done->uploaded(*item.upload.noteId);
            // The receiver may destroy this center in the call above, after which no member may be
            // touched.
            if (!self)
                return;
        }
    }
    m_knownUploaded = uploaded;
    const bool changed = m_items != list;
    m_items = list;
    // The time of the next try is part of the labels, so a change in it has to be announced even
    // when the list itself is the same.
    const std::optional<QDateTime> nextTry = m_nextServerTry;
    followServerWaits();
    if (changed || nextTry != m_nextServerTry)
        emit itemsChanged();
}

void UploadCenter::followServerWaits()
{
    const bool waiting = std::any_of(m_items.cbegin(), m_items.cend(), waitsForServer);
    if (!waiting) {
        // An empty handle lets a later wait for the service plan a new retry; the guard below
        // would otherwise turn it away.
        m_serverRetry = TaskHandle();
        m_nextServerTry.reset();
        // A try under way keeps the count: failing again, it waits longer.
        const bool trying = std::any_of(m_items.cbegin(), m_items.cend(), [](const UploadItem &item) {
            return item.upload.state == UploadInfo::State::uploading;
        });
        // The count starts over only when nothing waits for the service and nothing is uploading,
        // so the next trouble begins with the shortest planned step again.
        if (!trying)
            m_serverTries = 0;
        return;
    }
    // One retry is planned at a time. Lists arriving during the wait neither push it back nor
    // raise the count.
    if (m_serverRetry.isSet())
        return;
    const auto count = std::size(serverRetries);
    // The first retry uses entry 0, the second entry 1, and so on; once the tries outnumber the
    // entries, the last one is used each time.
    const std::chrono::seconds wait = serverRetries[std::min<size_t>(size_t(m_serverTries), count - 1)];
    ++m_serverTries;
    m_nextServerTry = m_clock->now().addSecs(wait.count());
    QPointer<UploadCenter> self(this);
    Platform::Clock *clock = m_clock;
    m_serverRetry = start([self, clock, wait](CancelToken token) -> QCoro::Task<> {
        co_await clock->sleep(wait, token);
        // The sleep may end because the task was cancelled or the center went away, so both are
        // checked before any member is used.
        if (!self || token.isCancelled())
            co_return;
        // The pass publishes its list again: still waiting, the next try
        // is scheduled from there.
        self->m_nextServerTry.reset();
        // Let go of this task's handle without cancelling the task itself.
        TaskHandle finished = std::exchange(self->m_serverRetry, TaskHandle());
        if (self->m_log)
            self->m_log->write(QStringLiteral("trying the service again"));
        // Comes after the handle was emptied: if the pass reports that items still wait,
        // followServerWaits() finds no retry planned and sets up the next, longer or equal, one.
        self->kick();
    });
}

void UploadCenter::startMonitor()
{
    // A second call must not connect again, or each change of the network would be handled twice.
    if (m_monitoring || !m_path)
        return;
    m_monitoring = true;
    connect(m_path, &Platform::NetworkPath::pathChanged, this, &UploadCenter::pathChanged);
    m_path->start();
}

void UploadCenter::pathChanged(bool satisfied)
{
    const bool old = m_gate->online();
    // The gate is updated before the signal and the kick, so the labels read again and the pass
    // started below both see the new state.
    m_gate->setOnline(satisfied);
    if (old != satisfied && m_log)
        m_log->write(satisfied ? QStringLiteral("network back") : QStringLiteral("network gone"));
    if (m_online != satisfied) {
        m_online = satisfied;
        emit onlineChanged();
    }
    // Only the change from offline to online starts a pass; a repeated report of a working network
    // doesn't.
    if (satisfied && !old)
        kick();
}

void UploadCenter::startTicker()
{
    // A second launch keeps the running ticker instead of adding another.
    if (m_ticker.isSet())
        return;
    QPointer<UploadCenter> self(this);
    Platform::Clock *clock = m_clock;
    m_ticker = start([self, clock](CancelToken token) -> QCoro::Task<> {
        while (!token.isCancelled()) {
            // The sleep comes first, because launch() starts a pass of its own right after the
            // ticker.
            co_await clock->sleep(tickEvery, token);
            if (!self)
                co_return;
            self->kick();
        }
    });
}

std::optional<UploadItem> UploadCenter::item(const QString &id) const
{
    for (const UploadItem &item : m_items)
        if (item.id == id)
            return item;
    return std::nullopt;
}

QList<UploadItem> UploadCenter::pending() const
{
    QList<UploadItem> list;
    for (const UploadItem &item : m_items)
        if (item.upload.state != UploadInfo::State::uploaded)
            list << item;
    return list;
}

QSet<QString> UploadCenter::pendingNoteIDs() const
{
    // Unfinished uploads can already have a note, and these are the ids collected; items without
    // one are skipped.
    QSet<QString> ids;
    for (const UploadItem &item : pending())
        if (item.upload.noteId)
            ids.insert(*item.upload.noteId);
    return ids;
}

QString UploadCenter::label(const UploadItem &item) const
{
    // The order of the checks decides which reason is named when several hold: the account, then
    // the connection, the sign-in, the service. A signed-out user who is also offline reads
    // "Waiting for a connection". homeLine() uses the same order, so a change here belongs there
    // too.
    switch (item.upload.state) {
    case UploadInfo::State::waiting:
        // Another account's recording waits for that account whatever else
        // holds it: nothing here would send it into this one.
        if (const std::optional<RecordingAccount> owner = heldForAccount(item))
            return QStringLiteral("%1's %2, waiting for them to sign in")
                .arg(TextUnits::isolated(owner->shownName()), noun(item));
        if (!m_online || item.upload.waitingFor == UploadInfo::Wait::connection)
            return QStringLiteral("Waiting for a connection");
        // A recording held while the session was being restored (or after
        // a sign-in) waits for nobody once the user is signed in.
        if (!m_gate->signedIn())
            return QStringLiteral("Waiting for you to sign in");
        // The planned time is cleared when the try starts, and until a new one is set the text
        // falls through to "Waiting to upload".
        if (item.upload.waitingFor == UploadInfo::Wait::server && m_nextServerTry)
            return QStringLiteral("The service didn't answer; trying again at ") + clockWithSeconds(*m_nextServerTry);
        return QStringLiteral("Waiting to upload");
    case UploadInfo::State::uploading: return QStringLiteral("Uploading %1%").arg(item.percent());
    case UploadInfo::State::uploaded: return QStringLiteral("Uploaded");
    case UploadInfo::State::failed: return QStringLiteral("Could not upload");
    }
    return {};
}

std::optional<QString> UploadCenter::action(const UploadItem &item) const
{
    // Offered only when neither the network, the sign-in nor the account holds the item back.
    // Retry below has no such conditions.
    if (item.upload.state == UploadInfo::State::waiting && m_online && m_gate->signedIn() && !heldForAccount(item))
        return QStringLiteral("Upload now");
    if (item.upload.state == UploadInfo::State::failed)
        return QStringLiteral("Retry");
    return std::nullopt;
}

std::optional<QString> UploadCenter::menuLine() const
{
    // An upload under way hides every other line; with several, the first in the list is named.
    for (const UploadItem &item : m_items)
        if (item.upload.state == UploadInfo::State::uploading)
            return QStringLiteral("Uploading your %1, %2%").arg(noun(item)).arg(item.percent());
    const QList<UploadItem> waiting = pending();
    qsizetype failed = 0;
    for (const UploadItem &item : waiting)
        if (item.upload.state == UploadInfo::State::failed)
            ++failed;
    // Failures go before waiting items: with one failed and two waiting, the line is "1 recording
    // not uploaded".
    if (failed == 1)
        return QStringLiteral("1 recording not uploaded");
    if (failed > 1)
        return QStringLiteral("%1 recordings not uploaded").arg(failed);
    // Uploading and failed items have returned by now, so what is left in this list is waiting and
    // its size can be used as it is.
    if (waiting.isEmpty())
        return std::nullopt;
    if (waiting.size() == 1)
        return QStringLiteral("1 recording waiting to upload");
    return QStringLiteral("%1 recordings waiting to upload").arg(waiting.size());
}

std::optional<QString> UploadCenter::accountLine(const UploadItem &item) const
{
    const std::optional<RecordingAccount> owner = heldForAccount(item);
    if (!owner)
        return std::nullopt;
    // Name and email both appear only when the shown name differs from the email; otherwise the
    // email would be written twice.
    const QString who =
        owner->name && owner->shownName() != owner->email
            ? QStringLiteral("%1 (%2)").arg(TextUnits::isolated(owner->shownName()), TextUnits::isolated(owner->email))
            : TextUnits::isolated(owner->email);
    return QStringLiteral("Recorded while %1 was signed in. It uploads into their notes when they sign in here.")
        .arg(who);
}

std::optional<QString> UploadCenter::homeLine(const QString &id) const
{
    // Looks only in the last list applied, so a recording just saved has no line until the queue
    // has reported it.
    const std::optional<UploadItem> found = item(id);
    if (!found)
        return std::nullopt;
    const UploadInfo &upload = found->upload;
    switch (upload.state) {
    case UploadInfo::State::waiting:
        if (const std::optional<RecordingAccount> owner = heldForAccount(*found))
            return QStringLiteral("Saved on this computer. It uploads into the notes of %1 once they sign in.")
                .arg(TextUnits::isolated(owner->shownName()));
        if (!m_online || upload.waitingFor == UploadInfo::Wait::connection)
            return QStringLiteral("Saved on this computer. It uploads when you are back online.");
        if (!m_gate->signedIn())
            return QStringLiteral("Saved on this computer. It uploads once you sign in.");
        if (upload.waitingFor == UploadInfo::Wait::server && m_nextServerTry)
            return QStringLiteral("Saved on this computer. The service didn't answer; trying again at ")
                   + clockWithSeconds(*m_nextServerTry) + u'.';
        return QStringLiteral("Saved on this computer. Uploading in a moment.");
    case UploadInfo::State::uploading:
        return QStringLiteral("Uploading your %1, %2%").arg(noun(*found)).arg(found->percent());
    case UploadInfo::State::uploaded: return QStringLiteral("Uploaded. Your note is being written.");
    case UploadInfo::State::failed:
        // The error's words are appended as they are, with no full stop added, unlike the time of
        // the next try above.
        if (upload.lastError)
            return QStringLiteral("Saved on this computer. It could not upload: ") + *upload.lastError;
        return QStringLiteral("Saved on this computer. It could not upload.");
    }
    return std::nullopt;
}

} // namespace Velto

#include "moc_UploadCenter.cpp"
