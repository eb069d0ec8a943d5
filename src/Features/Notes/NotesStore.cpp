/*
 * Keeps one user's notes in memory and in step with the service: the listed records, the loaded
 * details by note id, and the flags and messages that go with them. Requests are coroutines that
 * take a QPointer to the store and a token of m_work before they suspend and check both on
 * resuming, so an answer that arrives after reset() changes nothing. Ticking a task, renaming,
 * changing visibility and deleting alter the local copies first and put them back if the request
 * fails. Each refresh that completes schedules a poll while a note is still being processed, and
 * that poll refreshes again and reloads the unsettled details.
 */
#include "Features/Notes/NotesStore.h"

#include "Backend/Endpoints.h"
#include "Features/Notes/Flight.h"
#include "Features/Notes/NoteSearch.h"
#include "Platform/Clock.h"

#include <QtCore/QPointer>

#include <stdexcept>

namespace Velto {

namespace {

/// Gives a note's list record what its loaded detail knows and the record
/// lacks: the abstract, the takeaways, the open action items' count.
void fillGaps(NoteSummary &record, const NoteDetail &detail)
{
    // Only an absent value is filled, so what the list itself sent wins over a detail that may
    // have been loaded earlier.
    if (!record.abstract && detail.abstract)
        record.abstract = detail.abstract;
    if (!record.summaryBullets && detail.summaryBullets)
        record.summaryBullets = detail.summaryBullets;
    if (!record.openItemsCount)
        record.openItemsCount = detail.openCount();
}

/// Sends the action `make` builds, whose answer is ignored, and gives its
/// failure (an id the path refuses included), or null. A cancellation is
/// thrown. A coroutine: everything by value, `make` a named callable.
/// (QCoro's tasks can't carry a bare exception_ptr as their value.)
struct Failure {
    std::exception_ptr error;
};

template <typename Make>
QCoro::Task<Failure> failureOf(APIClient api, Make make, CancelToken token)
{
    std::exception_ptr failure;
    try {
        // Built inside the try: an endpoint that throws on a bad id then comes back as a failure
        // the caller can roll back from, like a refused request.
        Endpoint<Empty> endpoint = make();
        co_await api.send(std::move(endpoint), token);
    } catch (const Cancelled &) {
        // Has to come before the catch-all, or a cancellation would be recorded as a failure and
        // callers would roll back and report it.
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    co_return Failure{failure};
}

/// Sets `map[key]` (removes it for no value); true when that changed it.
template <typename Map, typename Value>
bool putEntry(Map &map, const QString &key, const std::optional<Value> &value)
{
    // One lookup serves both cases. An absent value for an absent key, or a value equal to the
    // stored one, leaves the map alone and returns false, which is how the setters below know not
    // to emit.
    const auto it = map.constFind(key);
    if (!value) {
        if (it == map.cend())
            return false;
        map.remove(key);
        return true;
    }
    if (it != map.cend() && *it == *value)
        return false;
    map.insert(key, *value);
    return true;
}

/// Empties `container`; true when it held anything.
template <typename Container>
bool emptied(Container &container)
{
    if (container.isEmpty())
        return false;
    container.clear();
    return true;
}

/// Puts `key` in `set` or takes it out; true when that changed it.
bool putMember(QSet<QString> &set, const QString &key, bool in)
{
    if (set.contains(key) == in)
        return false;
    if (in)
        set.insert(key);
    else
        set.remove(key);
    return true;
}

// Each refresh sends this same request for one page of pageSize notes, and the answer replaces the
// whole list rather than being merged into it.
Endpoint<NotesList> firstPage()
{
    return Endpoints::notes(NotesStore::pageSize, std::nullopt, true);
}

// A status text this build doesn't recognise becomes unknown instead of an error, so one
// unfamiliar note doesn't spoil a whole answer.
NoteStatus statusOf(const QString &raw)
{
    return noteStatusFromRaw(raw).value_or(NoteStatus::unknown);
}

// Decides two things: whether loadDetail without force may keep what it has, and whether a loaded
// detail still needs the poll.
bool settled(const NoteDetail &detail)
{
    return !inFlight(statusOf(detail.status));
}

// The reason of a failure, for the sentences that begin "Could not ...".
QString reasonOf(const std::exception_ptr &failure)
{
    // Rethrowing is how a stored exception is sorted by type. The failure must not be null, since
    // rethrowing a null pointer is undefined. Types other than invalid_argument fall through to
    // the general sentence.
    try {
        std::rethrow_exception(failure);
    } catch (const std::invalid_argument &) {
        // An id that would name another resource ("." or ".."): never sent.
        return QStringLiteral("That note can't be found.");
    } catch (...) {
    }
    return sentence(failure);
}

// Gives the failure as an APIError, or null for another type. The error is copied into the
// caller's holder and the pointer leads there, so it stays valid for as long as the holder does
// and not beyond.
const APIError *apiError(const std::exception_ptr &failure, std::optional<APIError> &holder)
{
    try {
        std::rethrow_exception(failure);
    } catch (const APIError &e) {
        holder = e;
        return &*holder;
    } catch (...) {
    }
    return nullptr;
}

// True when the note itself is missing: a 404 from the service or a NotDeployed error. Other
// failures, such as a lost connection, say nothing about whether the note exists.
bool isGone(const std::exception_ptr &failure)
{
    std::optional<APIError> holder;
    const APIError *e = apiError(failure, holder);
    return e
           && (e->kind() == APIError::Kind::NotDeployed || (e->kind() == APIError::Kind::Server && e->status() == 404));
}

// A 409 from the service, which resummarize treats as work already under way rather than as a
// failure.
bool isConflict(const std::exception_ptr &failure)
{
    std::optional<APIError> holder;
    const APIError *e = apiError(failure, holder);
    return e && e->kind() == APIError::Kind::Server && e->status() == 409;
}

// The raw status resummarize writes into the local copies until the next answer from the service
// replaces it.
QString extracting()
{
    return QStringLiteral("extracting");
}

// Signed recording addresses go to the media player: https only, or plain
// http to this computer (the local stand-in of the service).
std::optional<QUrl> playableURL(const QString &text)
{
    // Strict mode rejects a malformed address instead of repairing it. The host check then drops
    // valid addresses without a host, such as relative paths.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    if (url.scheme() == u"https")
        return url;
    // QUrl gives an IPv6 host without its brackets, so the loopback address is compared as plain
    // ::1. The whole host has to match: a longer name that merely begins with localhost is
    // refused.
    const QString host = url.host();
    if (url.scheme() == u"http" && (host == u"127.0.0.1" || host == u"localhost" || host == u"::1"))
        return url;
    return std::nullopt;
}

} // namespace

NotesStore::NotesStore(APIClient api, Platform::Clock *clock, LocalOrigins origins, QObject *parent)
    : NoteTaskTicks(parent), m_api(std::move(api)), m_clock(clock), m_origins(std::move(origins))
{
    // From here on m_clock is never null. A clock passed in stays the caller's and has to outlive
    // the store; without one, the store owns a system clock.
    if (!m_clock) {
        m_ownClock = std::make_unique<Platform::SystemClock>();
        m_clock = m_ownClock.get();
    }
}

NotesStore::~NotesStore()
{
    // Stop the poll before the clock it sleeps on goes.
    m_poller = TaskHandle();
    m_work = TaskHandle();
}

// ---- the list ----

bool NotesStore::anyInFlight() const
{
    for (const NoteSummary &note : m_notes)
        if (inFlight(note.noteStatus()))
            return true;
    return false;
}

QCoro::Task<> NotesStore::refresh()
{
    // A finished flight stays in m_refreshFlight until the next refresh or a reset, so done() is
    // what tells a request under way from one already answered.
    if (m_refreshFlight && !m_refreshFlight->done()) {
        // One request: wait for the one under way and see what it brought.
        const std::shared_ptr<Flight> flight = m_refreshFlight;
        co_await flight->join();
        co_return;
    }
    auto flight = std::make_shared<Flight>();
    // Stored before the first suspension, so a refresh asked for while this request is out finds
    // the flight and joins it instead of sending a second one.
    m_refreshFlight = flight;
    co_await runRefresh(flight);
}

QCoro::Task<> NotesStore::runRefresh(std::shared_ptr<Flight> flight)
{
    setLoading(true);
    // Taken before the wait because the store may be destroyed during it. After the co_await,
    // members are reached through self, and only once it has been checked.
    QPointer<NotesStore> self(this);
    const APIClient api = m_api;
    const CancelToken token = m_work.token();
    std::optional<NotesList> page;
    std::exception_ptr failure;
    bool cancelled = false;
    try {
        page = co_await api.send(firstPage(), token);
    } catch (const Cancelled &) {
        // Noted rather than rethrown here: the flight has to be finished first, or those who
        // joined it would go on waiting.
        cancelled = true;
    } catch (...) {
        failure = std::current_exception();
    }
    // An answer that lands in the same turn as a reset belongs to the last
    // user: reset() already put the flags and the list right.
    if (cancelled || !self || token.isCancelled()) {
        flight->finish(true);
        throw Cancelled();
    }
    if (page) {
        // The page's own list is kept as it is (shared, not copied note by
        // note) until a note has to be left out.
        const QList<NoteSummary> &items = page->items;
        QList<NoteSummary> heard;
        bool leftOut = false;
        QStringList silent;
        for (qsizetype i = 0; i < items.size(); ++i) {
            const NoteSummary &note = items.at(i);
            // A dictation is only kept out of the list, even when nothing was heard in it. A
            // silent note of another kind is kept out and also deleted on the service.
            const bool dictation = note.platform(self->m_origins) == NotePlatform::dictation;
            const bool unheard = !dictation && note.heardNothing();
            if (unheard)
                silent << note.id;
            if (dictation || unheard) {
                // The first note left out starts the copy. With A, B, C and B left out, heard
                // takes A when i is 1 and C when i is 2; the reserve leaves room for all but that
                // one note.
                if (!leftOut) {
                    heard.reserve(items.size() - 1);
                    heard.append(items.first(i));
                    leftOut = true;
                }
            } else if (leftOut) {
                heard << note;
            }
        }
        // What loaded details know fills what the list's records leave out.
        QList<NoteSummary> listed = leftOut ? heard : items;
        // Writing through listed[i] detaches the list from the page's shared data, so it is done
        // only for notes that have a loaded detail.
        for (qsizetype i = 0; i < listed.size(); ++i)
            if (const auto d = self->m_details.constFind(listed.at(i).id); d != self->m_details.cend())
                fillGaps(listed[i], *d);
        self->setNotes(listed);
        for (const QString &id : silent)
            self->deleteUnheard(id);
        self->setLoaded(true);
        self->setError(QString());
    } else {
        std::optional<APIError> holder;
        const APIError *e = apiError(failure, holder);
        // An Unauthorized answer is shown even over a loaded list. Other failures are shown only
        // while nothing has loaded yet, so a failed background poll doesn't put an error over
        // notes the user can already read.
        if (e && e->kind() == APIError::Kind::Unauthorized)
            self->setError(e->description());
        else if (!self->m_loaded)
            self->setError(reasonOf(failure));
    }
    // Runs after failures too, so polling goes on while a note is in flight. The flight is
    // finished last, so those who joined it wake to a store that is already up to date.
    self->schedulePoll();
    self->setLoading(false);
    flight->finish();
}

void NotesStore::deleteUnheard(const QString &id)
{
    // m_unheard remembers every silent note found since the last reset, while m_deletingUnheard
    // holds just those whose deletion is out. The set is edited as a copy because setUnheard
    // compares it with the current one to decide whether to emit.
    if (!m_unheard.contains(id)) {
        QSet<QString> unheard = m_unheard;
        unheard.insert(id);
        setUnheard(unheard);
    }
    if (m_deletingUnheard.contains(id))
        return; // its one deletion is under way
    // Entered before the request starts, so a second refresh listing the same note meanwhile
    // doesn't send another deletion.
    m_deletingUnheard.insert(id);
    // The detail goes at once, without waiting for the service, so it no longer counts as
    // unsettled when the poll is next scheduled.
    if (eraseDetail(id))
        emit detailsChanged();
    spawn(deleteOnService(id, m_work.token()));
}

QCoro::Task<> NotesStore::deleteOnService(QString id, CancelToken token)
{
    // Started without anyone waiting for it, so no failure is passed on from here: the outcome
    // shows only in whether a later refresh still lists the note.
    QPointer<NotesStore> self(this);
    const APIClient api = m_api;
    try {
        Endpoint<Empty> endpoint = Endpoints::deleteNote(id);
        co_await api.send(std::move(endpoint), token);
    } catch (const Cancelled &) {
        // Nothing is taken out of m_deletingUnheard here: reset() has cleared the set, and by now
        // it may hold ids entered after that reset.
        co_return;
    } catch (const std::exception &) {
        // Not reported: the next refresh that still lists the note tries again.
    }
    if (!self || token.isCancelled())
        co_return;
    // Reached after a failure as well as a success; an id left in the set would block every later
    // attempt until a reset.
    self->m_deletingUnheard.remove(id);
}

void NotesStore::schedulePoll()
{
    // Cancelling first keeps at most one poll waiting, however often this is called.
    m_poller.cancel();
    // Both the list and the details are asked, since a loaded detail can belong to a note that
    // isn't in the list. The loop stops at the first unsettled one.
    bool busy = anyInFlight();
    for (auto it = m_details.cbegin(); !busy && it != m_details.cend(); ++it)
        busy = !settled(*it);
    if (!busy) {
        m_poller = TaskHandle();
        return;
    }
    QPointer<NotesStore> self(this);
    Platform::Clock *clock = m_clock;
    m_poller = start([self, clock](CancelToken token) -> QCoro::Task<> {
        // One wait and one refresh, with no loop here: the repetition comes from the refresh,
        // which schedules the next poll at its end if something is still being processed.
        co_await clock->sleep(pollInterval, token);
        if (!self || token.isCancelled())
            co_return;
        co_await self->refresh();
        // The refresh has scheduled the next poll, which cancelled this one;
        // the reloads of notes still being processed belong to the user's
        // work, not to this poll, so they still go out.
        if (!self)
            co_return;
        // The keys are copied because each load changes m_details. For the same reason every id is
        // looked up again below, and skipped if its detail has gone or settled meanwhile.
        const QStringList ids = self->m_details.keys();
        for (const QString &id : ids) {
            if (!self)
                co_return;
            const auto it = self->m_details.constFind(id);
            if (it == self->m_details.cend() || settled(*it))
                continue;
            co_await self->loadDetail(id, false);
        }
    });
}

QList<NotesStore::Section> NotesStore::buckets(const QList<NoteSummary> &notes, const QDateTime &now,
                                               const QTimeZone &zone)
{
    // Days are counted in the given zone, so the same instant can fall under Today in one zone and
    // under This week in another.
    const QDate today = now.toTimeZone(zone).date();
    // Whole calendar days between the note and today, negative for a note dated ahead. A date that
    // can't be worked out counts as 0, which puts the note under Today.
    auto exactDays = [&](qint64 createdAt) {
        const QDate day = QDateTime::fromMSecsSinceEpoch(createdAt, zone).date();
        return day.isValid() && today.isValid() ? day.daysTo(today) : 0;
    };
    // Converting every note's time to a local date is the slow part with
    // thousands of notes: compare with the instants the two sections begin
    // instead, and convert only the notes near those instants (where a
    // change of offset could move a note across midnight) or far outside
    // any sane range.
    std::optional<qint64> todayStarts, weekStarts;
    // The week is today and the six days before it: on 10 June it begins at the start of 4 June.
    // Both instants are set or neither is, so testing todayStarts is enough before reading
    // weekStarts.
    if (today.isValid()) {
        const QDateTime a = today.startOfDay(zone);
        const QDateTime b = today.addDays(-6).startOfDay(zone);
        if (a.isValid() && b.isValid()) {
            todayStarts = a.toMSecsSinceEpoch();
            weekStarts = b.toMSecsSinceEpoch();
        }
    }
    // Two days each side of a boundary, in milliseconds. With boundaries at 4 and 10 June, a note
    // from noon on 7 June is at least two and a half days from both and is placed by comparison
    // alone, while one from 5 June takes the exact path.
    constexpr qint64 margin = 2 * 86'400'000LL;
    // About a hundred years in milliseconds. The LL matters: the product, some 3.2 million
    // million, doesn't fit a 32-bit int.
    constexpr qint64 sane = 100LL * 366 * 86'400'000LL;
    auto near = [margin](qint64 at, qint64 boundary) { return at > boundary - margin && at < boundary + margin; };
    // The 0 for an invalid time is never compared with: today is invalid then too, todayStarts
    // stays unset, and each note takes the exact path.
    const qint64 nowMs = now.isValid() ? now.toMSecsSinceEpoch() : 0;

    // 0 today, 1 this week, 2 earlier; counted first so each section is
    // allocated once.
    QList<quint8> bucketOf(notes.size());
    qsizetype counts[3] = {0, 0, 0};
    for (qsizetype i = 0; i < notes.size(); ++i) {
        const qint64 at = notes.at(i).createdAt;
        quint8 b;
        if (todayStarts && !near(at, *todayStarts) && !near(at, *weekStarts) && at > nowMs - sane
            && at < nowMs + sane) {
            b = at >= *todayStarts ? 0 : at >= *weekStarts ? 1 : 2;
        } else {
            // With today 10 June, a note from 4 June gives 6 and falls under This week, one from 3
            // June gives 7 and is Earlier. A note dated tomorrow gives -1 and is put under Today.
            const qint64 days = exactDays(at);
            b = days < 1 ? 0 : days <= 6 ? 1 : 2;
        }
        bucketOf[i] = b;
        ++counts[b];
    }
    Section sections[3] = {{QStringLiteral("Today"), {}},
                           {QStringLiteral("This week"), {}},
                           {QStringLiteral("Earlier"), {}}};
    for (int b = 0; b < 3; ++b) {
        // When all notes fall into one section, it takes the whole list as it is. Setting its
        // count to 0 then keeps the loop below from appending the same notes a second time.
        if (counts[b] == notes.size()) {
            sections[b].notes = notes; // shared, not copied
            counts[b] = 0;
        } else {
            sections[b].notes.reserve(counts[b]);
        }
    }
    for (qsizetype i = 0; i < notes.size(); ++i)
        if (counts[bucketOf.at(i)] > 0)
            sections[bucketOf.at(i)].notes << notes.at(i);
    // Sections come out in the fixed order Today, This week, Earlier, each keeping the order of
    // the input. An empty one is left out, so no notes give no sections.
    QList<Section> out;
    for (Section &s : sections)
        if (!s.notes.isEmpty())
            out << std::move(s);
    return out;
}

void NotesStore::reset()
{
    // Goes first: replacing the handle cancels the tokens taken from the old one, so requests
    // still out find theirs cancelled and change nothing, while new work gets a live token.
    m_work = TaskHandle(CancelSource{});
    m_poller = TaskHandle();
    // The flight is let go of, not finished: the coroutine that holds it does that when it sees
    // the cancellation. A refresh started from now on sends its own request instead of joining the
    // old one.
    m_refreshFlight.reset();
    setNotes({});
    setUnheard({});
    m_deletingUnheard.clear();
    // Back to not loaded, so that a failure of the next first refresh is shown again.
    setLoaded(false);
    setError(QString());
    m_detailTexts.clear();
    m_summaryTexts.clear();
    if (emptied(m_details))
        emit detailsChanged();
    if (emptied(m_speakers))
        emit speakersChanged();
    if (emptied(m_attendees))
        emit attendeesChanged();
    if (emptied(m_foreign))
        emit foreignChanged();
    if (emptied(m_detailErrors))
        emit detailErrorsChanged();
    if (emptied(m_detailFlights))
        emit detailLoadingChanged();
    // The chains' coroutines see the cancellation and wake their joiners.
    m_taskChains.clear();
    if (emptied(m_pendingTasks))
        emit pendingTasksChanged();
    if (emptied(m_taskErrors))
        emit taskErrorsChanged();
    if (emptied(m_resummarizing))
        emit resummarizingChanged();
    setLastError(std::nullopt);
    setNotice(std::nullopt);
    if (emptied(m_audioURLs))
        emit audioURLsChanged();
    // Needed here because a cancelled refresh throws before it reaches its own setLoading(false).
    setLoading(false);
}

// ---- one note ----

std::optional<NoteDetail> NotesStore::detail(const QString &id) const
{
    const auto it = m_details.constFind(id);
    if (it == m_details.cend())
        return std::nullopt;
    return *it;
}

// Item 2 of note n1 gives "n1/2". The pending marks, the errors and the save chains all use this
// key, so the three can be matched for one item.
QString NotesStore::taskKey(const QString &note, int index)
{
    return note + u'/' + QString::number(index);
}

bool NotesStore::holdsTask(const QString &note, int index) const
{
    const auto it = m_details.constFind(note);
    return it != m_details.cend() && index >= 0 && index < it->actionItemList().size();
}

bool NotesStore::taskFailed(const QString &note, int index) const
{
    return m_taskErrors.contains(taskKey(note, index));
}

// The position, or -1 for a note that isn't listed. It holds only until the list next changes, so
// look it up again after a suspension.
qsizetype NotesStore::indexOf(const QString &id) const
{
    for (qsizetype i = 0; i < m_notes.size(); ++i)
        if (m_notes.at(i).id == id)
            return i;
    return -1;
}

QCoro::Task<> NotesStore::loadDetail(QString id, bool force)
{
    // Without force, a settled detail is kept and no request is sent. A missing detail, or one
    // still being processed, is fetched either way.
    if (!force) {
        const auto it = m_details.constFind(id);
        if (it != m_details.cend() && settled(*it))
            co_return;
    }
    if (const std::shared_ptr<Flight> under = m_detailFlights.value(id)) {
        // Forced or not, one note never has two detail requests out.
        co_await under->join();
        co_return;
    }
    auto flight = std::make_shared<Flight>();
    // Entered before the request suspends, so a second call for the same note finds it and joins.
    m_detailFlights.insert(id, flight);
    emit detailLoadingChanged();
    co_await runDetail(id, flight);
}

QCoro::Task<> NotesStore::runDetail(QString id, std::shared_ptr<Flight> flight)
{
    QPointer<NotesStore> self(this);
    const APIClient api = m_api;
    const CancelToken token = m_work.token();
    std::optional<NoteDetailResponse> answer;
    std::exception_ptr failure;
    bool cancelled = false;
    try {
        Endpoint<NoteDetailResponse> endpoint = Endpoints::noteDetail(id);
        answer = co_await api.send(std::move(endpoint), token);
    } catch (const Cancelled &) {
        cancelled = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (cancelled || !self || token.isCancelled()) {
        // A cancelled load records nothing.
        flight->finish(true);
        throw Cancelled();
    }
    if (answer) {
        const NoteDetail loaded = answer->note;
        self->putDetail(id, loaded);
        // The answer replaces what was known before: speakers or attendees it doesn't mention
        // become empty lists rather than keeping their earlier values.
        self->setSpeakers(id, answer->speakers.value_or(QList<NoteSpeaker>()));
        self->setAttendees(id, answer->meetingAttendees.value_or(QStringList()));
        self->setDetailError(id, std::nullopt);
        const qsizetype at = self->indexOf(id);
        if (at >= 0) {
            QList<NoteSummary> notes = self->m_notes;
            NoteSummary &record = notes[at];
            // The list row takes over what the detail says, so the two don't show different states
            // until the next refresh.
            record.status = loaded.status;
            record.failureReason = loaded.failureReason;
            record.openItemsCount = loaded.openCount();
            fillGaps(record, loaded);
            // Read before the removal below, since record refers to an element of notes and is no
            // longer valid once that element is taken out.
            const bool silent = record.heardNothing();
            if (silent)
                notes.removeAt(at);
            self->setNotes(notes);
            if (silent)
                self->deleteUnheard(id);
        }
    } else {
        if (isGone(failure)) {
            // The service no longer has the note: forget it, so a detail
            // that was still being processed stops the poll.
            self->dropDetail(id);
        }
        // After other failures the detail already loaded stays, and the reason is merely recorded
        // beside it. The next successful load clears it.
        self->setDetailError(id, reasonOf(failure));
    }
    // Removed only while the entry is still this flight; another one under the same id would
    // belong to a newer load.
    if (self->m_detailFlights.value(id) == flight) {
        self->m_detailFlights.remove(id);
        emit self->detailLoadingChanged();
    }
    flight->finish();
}

QCoro::Task<> NotesStore::setTask(QString note, int index, bool done)
{
    // Does nothing for a note whose detail isn't loaded, a detail without action items, or an
    // index outside them.
    const auto it = m_details.constFind(note);
    if (it == m_details.cend() || !it->actionItems.has() || index < 0 || index >= it->actionItems.value->size())
        co_return;
    const QString key = taskKey(note, index);
    NoteDetail changed = *it;
    // Taken before the local change: this is the status to return to if no save lands.
    const std::optional<QString> before = changed.actionItems.value->at(index).status;
    (*changed.actionItems.value)[index].status = done ? QString::fromUtf8("done") : QString::fromUtf8("open");
    // The tick shows at once, in the detail and in the list row's count, before the service has
    // answered.
    putDetail(note, changed);
    syncOpenCount(note);
    setPendingTask(key, true);
    setTaskError(key, std::nullopt);

    // One item's saves go out one after another: a tick and its "Undo"
    // sent together could land in either order and leave the service
    // holding the state the user took back. A save asked for while another
    // is out waits for it and sends the latest wanted state then.
    if (const std::shared_ptr<TaskChain> under = m_taskChains.value(key)) {
        // Each later wish overwrites the one before it. If the save of a tick is out and the user
        // unticks and ticks again, queued ends up true and one more save is sent, not two.
        under->queued = done;
        co_await under->ended.join();
        co_return;
    }
    auto chain = std::make_shared<TaskChain>();
    chain->confirmed = before;
    m_taskChains.insert(key, chain);

    QPointer<NotesStore> self(this);
    const APIClient api = m_api;
    const CancelToken token = m_work.token();
    bool want = done;
    std::exception_ptr failure;
    for (;;) {
        // Built anew on each turn, since it copies want and the next turn may send the opposite.
        const auto action = [note, index, want] { return Endpoints::setTask(note, index, want); };
        bool cancelled = false;
        try {
            failure = (co_await failureOf(api, action, token)).error;
        } catch (const Cancelled &) {
            // Not rethrown on the spot: the chain has to be ended first, or the calls waiting on
            // it would never resume.
            cancelled = true;
        }
        if (cancelled || !self || token.isCancelled()) {
            chain->ended.finish(true);
            throw Cancelled();
        }
        // Follows the last save that landed. For an open item whose tick lands and whose queued
        // untick then fails, confirmed is "done", so the item shows as done again.
        if (!failure)
            chain->confirmed = want ? QString::fromUtf8("done") : QString::fromUtf8("open");
        if (!chain->queued)
            break;
        // A newer wish supersedes this save, failed or not.
        want = *std::exchange(chain->queued, std::nullopt);
    }
    if (failure) {
        // Back to what the service holds: the status before the first save
        // that did not land. The detail may have been reloaded meanwhile:
        // put it into what is there now.
        const auto now = self->m_details.constFind(note);
        if (now != self->m_details.cend() && now->actionItems.has() && index < now->actionItems.value->size()) {
            NoteDetail restored = *now;
            (*restored.actionItems.value)[index].status = chain->confirmed;
            self->putDetail(note, restored);
            self->syncOpenCount(note);
        }
        std::optional<APIError> holder;
        const APIError *e = apiError(failure, holder);
        self->setTaskError(key, e ? e->description() : QString::fromUtf8("Could not save."));
    }
    // The chain leaves the map before its waiters are woken, so a new tick made by one of them
    // starts a chain of its own instead of joining a finished one.
    if (self->m_taskChains.value(key) == chain)
        self->m_taskChains.remove(key);
    self->setPendingTask(key, false);
    chain->ended.finish();
}

void NotesStore::clearTaskError(const QString &note, int index)
{
    setTaskError(taskKey(note, index), std::nullopt);
}

// Copies the detail's open count into the list row, after a tick and again after its rollback.
// Nothing happens unless the note is both listed and loaded.
void NotesStore::syncOpenCount(const QString &id)
{
    const qsizetype at = indexOf(id);
    const auto it = m_details.constFind(id);
    if (at < 0 || it == m_details.cend())
        return;
    QList<NoteSummary> notes = m_notes;
    notes[at].openItemsCount = it->openCount();
    setNotes(notes);
}

QCoro::Task<> NotesStore::rename(QString id, QString title)
{
    // Outer spaces are dropped before anything is shown or sent, and a title of nothing but spaces
    // is ignored, leaving the old one in place.
    const QString trimmed = title.trimmed();
    if (trimmed.isEmpty())
        co_return;
    // What each place held before; the outer optional says whether the
    // place existed at all.
    std::optional<std::optional<QString>> listBefore;
    std::optional<std::optional<QString>> detailBefore;
    if (const qsizetype at = indexOf(id); at >= 0) {
        // A note without a title gives an outer optional that is set and holds nullopt, so a
        // failed rename brings back "no title" rather than skipping the restore.
        listBefore = m_notes.at(at).title;
        QList<NoteSummary> notes = m_notes;
        notes[at].title = trimmed;
        setNotes(notes);
    }
    if (const auto it = m_details.constFind(id); it != m_details.cend()) {
        detailBefore = it->title;
        NoteDetail changed = *it;
        changed.title = trimmed;
        putDetail(id, changed);
    }

    QPointer<NotesStore> self(this);
    const APIClient api = m_api;
    const CancelToken token = m_work.token();
    const auto action = [id, trimmed] { return Endpoints::renameNote(id, trimmed); };
    const std::exception_ptr failure = (co_await failureOf(api, action, token)).error;
    // failureOf throws on a cancellation itself; this catches an answer that lands in the same
    // turn as a reset. No rollback is needed then, since the reset has emptied the list and the
    // details.
    if (!self || token.isCancelled())
        throw Cancelled();
    if (!failure)
        co_return;
    // Looked up again, because a refresh may have moved or dropped the note during the wait. A
    // place that didn't exist before, or no longer does, is left alone.
    if (const qsizetype at = self->indexOf(id); at >= 0 && listBefore) {
        QList<NoteSummary> notes = self->m_notes;
        notes[at].title = *listBefore;
        self->setNotes(notes);
    }
    if (const auto it = self->m_details.constFind(id); it != self->m_details.cend() && detailBefore) {
        NoteDetail restored = *it;
        restored.title = *detailBefore;
        self->putDetail(id, restored);
    }
    self->setLastError(QString::fromUtf8("Could not rename: ") + reasonOf(failure));
}

QCoro::Task<> NotesStore::resummarize(QString id)
{
    // Marks the note as busy but leaves its status alone: unlike the other edits, this one is
    // applied only once the service has answered.
    setResummarizing(id, true);
    QPointer<NotesStore> self(this);
    const APIClient api = m_api;
    const CancelToken token = m_work.token();
    const auto action = [id] { return Endpoints::resummarize(id); };
    const std::exception_ptr failure = (co_await failureOf(api, action, token)).error;
    if (!self || token.isCancelled())
        throw Cancelled();
    // 409: the service is already writing the note; follow it as if asked.
    const bool conflict = failure && isConflict(failure);
    if (!failure || conflict) {
        if (const auto it = self->m_details.constFind(id); it != self->m_details.cend()) {
            NoteDetail changed = *it;
            changed.status = extracting();
            self->putDetail(id, changed);
        }
        // The row changes only for an accepted request. After a conflict it keeps its status until
        // a refresh or a detail load updates it.
        if (const qsizetype at = self->indexOf(id); at >= 0 && !conflict) {
            QList<NoteSummary> notes = self->m_notes;
            notes[at].status = extracting();
            self->setNotes(notes);
        }
        // Has to follow the status changes above, since it decides from them whether there is
        // anything to poll for.
        self->schedulePoll();
    } else {
        self->setLastError(QString::fromUtf8("Could not try again: ") + reasonOf(failure));
    }
    // Not reached when cancelled; reset() clears the mark in that case.
    self->setResummarizing(id, false);
}

QCoro::Task<> NotesStore::setWorkspaceVisible(QString id, bool visible)
{
    // The outer optional tells whether the detail was loaded at all, so a failure restores a known
    // value and otherwise touches nothing.
    std::optional<std::optional<bool>> before;
    if (const auto it = m_details.constFind(id); it != m_details.cend()) {
        before = it->workspaceVisible;
        NoteDetail changed = *it;
        changed.workspaceVisible = visible;
        putDetail(id, changed);
    }
    QPointer<NotesStore> self(this);
    const APIClient api = m_api;
    const CancelToken token = m_work.token();
    std::optional<NoteContext> answer;
    std::exception_ptr failure;
    try {
        Endpoint<NoteContext> endpoint = Endpoints::setNoteContext(id, visible);
        answer = co_await api.send(std::move(endpoint), token);
    } catch (const Cancelled &) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || token.isCancelled())
        throw Cancelled();
    // Looked up after the wait, since an iterator taken before it wouldn't survive changes made to
    // the map meanwhile.
    const auto it = self->m_details.constFind(id);
    if (answer) {
        if (it != self->m_details.cend()) {
            NoteDetail changed = *it;
            changed.workspaceVisible = answer->workspaceVisible;
            self->putDetail(id, changed);
        }
        // The service's answer decides, not what was asked.
        self->setNotice(answer->workspaceVisible ? QString::fromUtf8("Note is visible to workspace admins")
                                                 : QString::fromUtf8("Note is now private to you"));
        co_return;
    }
    if (it != self->m_details.cend() && before) {
        NoteDetail restored = *it;
        restored.workspaceVisible = *before;
        self->putDetail(id, restored);
    }
    self->setLastError(words(failure, QString::fromUtf8("Couldn't change who can see this note")));
}

// Makes the next audioURL call ask the service for a new address, even if the kept one hasn't run
// out.
void NotesStore::forgetAudioURL(const QString &id)
{
    if (m_audioURLs.remove(id) > 0)
        emit audioURLsChanged();
}

QCoro::Task<std::optional<QUrl>> NotesStore::audioURL(QString id)
{
    // A recording kept on this computer plays from its file, whatever the
    // service would say of it (or while it says nothing).
    if (m_localAudio)
        if (const std::optional<QString> file = m_localAudio(id))
            co_return QUrl::fromLocalFile(*file);
    // In milliseconds, the unit expiresAt is compared in. A kept address is reused only with more
    // than audioMarginMs left; with exactly that much, a new one is fetched.
    const qint64 now = m_clock->now().toMSecsSinceEpoch();
    if (const auto it = m_audioURLs.constFind(id); it != m_audioURLs.cend() && it->expiresAt - now > audioMarginMs)
        co_return playableURL(it->url);

    QPointer<NotesStore> self(this);
    const APIClient api = m_api;
    const CancelToken token = m_work.token();
    std::optional<AudioURL> answer;
    std::exception_ptr failure;
    try {
        Endpoint<AudioURL> endpoint = Endpoints::noteAudio(id);
        answer = co_await api.send(std::move(endpoint), token);
    } catch (const Cancelled &) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || token.isCancelled())
        throw Cancelled();
    if (!answer) {
        self->setLastError(QString::fromUtf8("Could not fetch the recording: ") + reasonOf(failure));
        co_return std::nullopt;
    }
    // Kept as the service sent it, so the cached and the fresh way out both pass the address
    // through playableURL before a player gets it.
    self->m_audioURLs.insert(id, *answer);
    emit self->audioURLsChanged();
    co_return playableURL(answer->url);
}

QCoro::Task<bool> NotesStore::remove(QString id)
{
    // Only a listed note can be removed here; for any other id the answer is false and no request
    // is sent.
    const qsizetype at = indexOf(id);
    if (at < 0)
        co_return false;
    // The record, its position and the detail are held by this coroutine while the request is out,
    // since the store no longer has them and a failure must put them back.
    const NoteSummary record = m_notes.at(at);
    QList<NoteSummary> notes = m_notes;
    notes.removeAt(at);
    setNotes(notes);
    const std::optional<NoteDetail> detailBefore = detail(id);
    if (detailBefore) {
        eraseDetail(id);
        emit detailsChanged();
    }

    QPointer<NotesStore> self(this);
    const APIClient api = m_api;
    const CancelToken token = m_work.token();
    const auto action = [id] { return Endpoints::deleteNote(id); };
    const std::exception_ptr failure = (co_await failureOf(api, action, token)).error;
    if (!self || token.isCancelled())
        throw Cancelled();
    if (!failure) {
        // Dropped only once the deletion has landed, so the rollback below doesn't have to restore
        // them.
        if (self->m_audioURLs.remove(id))
            emit self->audioURLsChanged();
        if (self->m_speakers.remove(id))
            emit self->speakersChanged();
        co_return true;
    }
    // Back where it was, unless a refresh listed it again meanwhile.
    if (self->indexOf(id) < 0) {
        QList<NoteSummary> now = self->m_notes;
        // The list may have become shorter meanwhile: a note taken from position 5 goes to the end
        // of a list that now holds 3.
        now.insert(std::min(at, now.size()), record);
        self->setNotes(now);
    }
    if (detailBefore)
        self->putDetail(id, *detailBefore);
    self->setLastError(QString::fromUtf8("Could not delete: ") + reasonOf(failure));
    co_return false;
}

std::optional<NoteSummary> NotesStore::summary(const QString &id) const
{
    // The listed record comes first because refreshes keep it current; a remembered one serves
    // only for notes outside the list.
    if (const qsizetype at = indexOf(id); at >= 0)
        return m_notes.at(at);
    const auto it = m_foreign.constFind(id);
    if (it != m_foreign.cend())
        return *it;
    return std::nullopt;
}

void NotesStore::remember(const NoteSummary &note)
{
    // A listed note needs no second record. For others the latest record replaces the earlier one,
    // and an equal one emits nothing.
    if (indexOf(note.id) >= 0)
        return;
    const auto it = m_foreign.constFind(note.id);
    if (it != m_foreign.cend() && *it == note)
        return;
    m_foreign.insert(note.id, note);
    emit foreignChanged();
}

void NotesStore::setActiveSummary(const QString &id, const std::optional<ActiveSummary> &summary)
{
    const auto it = m_details.constFind(id);
    if (it == m_details.cend())
        return;
    // A local change alone: nothing is sent, and the next load of the detail overwrites it.
    NoteDetail changed = *it;
    changed.activeSummary.value = summary;
    putDetail(id, changed);
}

// ---- search ----

// The same rules as NoteSearch::search, over texts lower-cased once rather
// than on every keystroke.
QList<NoteSummary> NotesStore::search(const QString &query) const
{
    // Reduces the query once for all notes. If nothing is left of it, the whole list is returned,
    // shared rather than copied.
    const QString q = NoteSearch::normalised(query);
    if (q.isEmpty())
        return m_notes;
    // Records of notes no longer listed would pile up otherwise.
    if (m_summaryTexts.size() > 2 * m_notes.size() + 64)
        m_summaryTexts.clear();
    // Texts missing from the cache are rebuilt as the loop asks for them, so emptying it costs one
    // slower search. With 100 notes listed that happens once it holds more than 264 entries.
    QList<NoteSummary> found;
    for (const NoteSummary &note : m_notes) {
        // A note whose detail isn't loaded is searched by its list record alone, so it may start
        // to match once its detail arrives.
        const auto it = m_detailTexts.constFind(note.id);
        if (NoteSearch::holds(summaryTexts(note), it == m_detailTexts.cend() ? nullptr : &*it, q))
            found << note;
    }
    return found;
}

std::optional<QString> NotesStore::matchLine(const NoteSummary &note, const QString &query) const
{
    const auto it = m_details.constFind(note.id);
    if (it == m_details.cend())
        return NoteSearch::matchLine(note, nullptr, query);
    // The lowered texts stored with the detail are handed on; null stands for not having them.
    const auto texts = m_detailTexts.constFind(note.id);
    return NoteSearch::matchLine(note, &*it, query, texts == m_detailTexts.cend() ? nullptr : &*texts);
}

const NoteSearch::SummaryTexts &NotesStore::summaryTexts(const NoteSummary &note) const
{
    // Each entry keeps the title, abstract and bullets it was made from. Comparing them here finds
    // a changed note without any setter having to clear the cache. The reference returned leads
    // into the cache, so use it before the next call.
    auto it = m_summaryTexts.find(note.id);
    if (it == m_summaryTexts.end() || it->title != note.title || it->abstract != note.abstract
        || it->bullets != note.summaryBullets)
        it = m_summaryTexts.insert(note.id, SummaryEntry{note.title, note.abstract, note.summaryBullets,
                                                         NoteSearch::summaryTexts(note)});
    return it->lowered;
}

// ---- setters: an equal value notifies nobody, except details ----

void NotesStore::setNotes(const QList<NoteSummary> &notes)
{
    // A poll that brings back the same notes stops here, so views aren't told to rebuild for
    // nothing.
    if (m_notes == notes)
        return;
    m_notes = notes;
    emit notesChanged();
}

void NotesStore::setUnheard(const QSet<QString> &unheard)
{
    if (m_unheard == unheard)
        return;
    m_unheard = unheard;
    emit unheardChanged();
}

void NotesStore::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    emit loadingChanged();
}

void NotesStore::setLoaded(bool loaded)
{
    if (m_loaded == loaded)
        return;
    m_loaded = loaded;
    emit loadedChanged();
}

void NotesStore::setError(const QString &error)
{
    if (m_error == error)
        return;
    m_error = error;
    emit errorChanged();
}

void NotesStore::setLastError(const std::optional<QString> &text)
{
    if (m_lastError == text)
        return;
    m_lastError = text;
    emit lastErrorChanged();
}

void NotesStore::setNotice(const std::optional<QString> &text)
{
    if (m_notice == text)
        return;
    m_notice = text;
    emit noticeChanged();
}

void NotesStore::putDetail(const QString &id, const NoteDetail &detail)
{
    // The detail and its lowered texts change together, here as in eraseDetail. Search reads the
    // texts on their own, so a stale entry would match words the note no longer has.
    m_details.insert(id, detail);
    m_detailTexts.insert(id, NoteSearch::detailTexts(detail));
    emit detailsChanged();
}

// Emits nothing itself; the callers do that when it returns true.
bool NotesStore::eraseDetail(const QString &id)
{
    m_detailTexts.remove(id);
    return m_details.remove(id);
}

// Forgets what loading the note brought: the detail, its speakers and its attendees. The error
// isn't touched, so runDetail can record the reason afterwards.
void NotesStore::dropDetail(const QString &id)
{
    if (eraseDetail(id))
        emit detailsChanged();
    if (m_speakers.remove(id))
        emit speakersChanged();
    if (m_attendees.remove(id))
        emit attendeesChanged();
}

void NotesStore::setSpeakers(const QString &id, const QList<NoteSpeaker> &speakers)
{
    // An empty list still counts as a value and is stored as one. The entry for a note goes away
    // only through dropDetail, remove or reset.
    if (putEntry(m_speakers, id, std::optional(speakers)))
        emit speakersChanged();
}

void NotesStore::setAttendees(const QString &id, const QStringList &attendees)
{
    if (putEntry(m_attendees, id, std::optional(attendees)))
        emit attendeesChanged();
}

void NotesStore::setDetailError(const QString &id, const std::optional<QString> &error)
{
    // No error removes the entry, so the map holds just the notes whose last load failed.
    if (putEntry(m_detailErrors, id, error))
        emit detailErrorsChanged();
}

void NotesStore::setPendingTask(const QString &key, bool pending)
{
    if (putMember(m_pendingTasks, key, pending))
        emit pendingTasksChanged();
}

void NotesStore::setTaskError(const QString &key, const std::optional<QString> &error)
{
    if (putEntry(m_taskErrors, key, error))
        emit taskErrorsChanged();
}

void NotesStore::setResummarizing(const QString &id, bool on)
{
    if (putMember(m_resummarizing, id, on))
        emit resummarizingChanged();
}

} // namespace Velto

#include "moc_NotesStore.cpp"
