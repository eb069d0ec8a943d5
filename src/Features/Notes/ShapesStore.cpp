/*
 * Fetches the catalogue of summary shapes and the summary versions of notes, switches a note's
 * active summary and streams new summaries in. A pick enters through apply(), which runs
 * activate() or hands over to generate(); the latter's task, runGeneration(), passes server events
 * to takeEvent() and ends by reloading the versions. The store can be destroyed or reset() during
 * an await, so the coroutines check a QPointer afterwards and compare a saved m_generation before
 * they store a fetched result. Label and pin edits show first and are undone if the request fails.
 */
#include "Features/Notes/ShapesStore.h"

#include "Backend/APIError.h"
#include "Backend/Endpoints.h"
#include "Features/Notes/NotesStore.h"
#include "Platform/Clock.h"

#include <QtCore/QJsonDocument>

namespace Velto {

namespace {

// Sentences built outside coroutine bodies (GCC 12 rejects QStringLiteral there).
QString switchFailed()
{
    return QStringLiteral("Couldn't switch the summary view");
}
QString updateFailed()
{
    return QStringLiteral("Couldn't update this version");
}

// Malformed text makes fromJson() return a null document, for which isObject() is false, so broken
// JSON and a top-level array both come back as nullopt and callers need one check.
std::optional<QJsonObject> objectIn(const QString &data)
{
    const QJsonDocument doc = QJsonDocument::fromJson(data.toUtf8());
    return doc.isObject() ? std::optional(doc.object()) : std::nullopt;
}

} // namespace

// The clock is a raw pointer that now() reads later, so it must outlive the store. The notes store
// sits in a QPointer, which turns null by itself when that object is destroyed.
ShapesStore::ShapesStore(APIClient api, Platform::Clock *clock, NotesStore *notes, QObject *parent)
    : QObject(parent), m_api(std::move(api)), m_clock(clock), m_notes(notes)
{
}

ShapesStore::~ShapesStore() = default;

NotesStore *ShapesStore::notes() const
{
    return m_notes;
}

void ShapesStore::setNotes(NotesStore *notes)
{
    m_notes = notes;
}

QDateTime ShapesStore::now() const
{
    return m_clock ? m_clock->now() : QDateTime::currentDateTimeUtc();
}

QList<ShapeMeta> ShapesStore::recents() const
{
    QList<ShapeMeta> out;
    if (!m_library || !m_library->prefs || !m_library->prefs->recents)
        return out;
    for (const QString &ref : *m_library->prefs->recents) {
        // A ref the catalogue doesn't know takes no place among the four: of a, b, c, d, e with b
        // unknown, the result is a, c, d, e, in the catalogue's order.
        if (std::optional<ShapeMeta> shape = m_library->find(ref))
            out << *shape;
        if (out.size() == 4)
            break;
    }
    return out;
}

QList<ShapeMeta> ShapesStore::builtins() const
{
    // A missing list and an empty one are treated alike: both fall back to the shapes built into
    // the app.
    if (m_library && m_library->builtins && !m_library->builtins->isEmpty())
        return *m_library->builtins;
    return Shapes::builtins();
}

std::optional<ShapesStore::Stream> ShapesStore::stream(const QString &noteId) const
{
    const auto it = m_streams.constFind(noteId);
    return it == m_streams.cend() ? std::nullopt : std::optional<Stream>(*it);
}

// All stream changes but two pass through here: takeEvent() empties the content in place before a
// line is added, and reset() clears the whole map. The signal goes out just when the map really
// changed, so ending a stream that isn't there, or setting an equal one, stays silent.
void ShapesStore::setStream(const QString &noteId, const std::optional<Stream> &stream)
{
    const auto it = m_streams.constFind(noteId);
    if (!stream) {
        if (it == m_streams.cend())
            return;
        m_streams.remove(noteId);
    } else {
        if (it != m_streams.cend() && *it == *stream)
            return;
        m_streams.insert(noteId, *stream);
    }
    emit streamsChanged();
}

// nullopt means the versions were never loaded or were forgotten by reset(); a note loaded without
// versions gives a value with an empty list instead.
std::optional<NoteSummaries> ShapesStore::versions(const QString &noteId) const
{
    const auto it = m_versions.constFind(noteId);
    return it == m_versions.cend() ? std::nullopt : std::optional(*it);
}

QSet<QString> ShapesStore::readyRefs(const QString &noteId) const
{
    QSet<QString> out;
    // An unknown note yields a default NoteSummaries. The loop runs over a member of that
    // temporary, which keeps the temporary alive until the loop ends. Two ready versions of one
    // shape leave a single ref.
    for (const SummaryVersion &version : m_versions.value(noteId).items)
        if (version.status == u"ready")
            out.insert(version.shapeRef);
    return out;
}

void ShapesStore::setError(const QString &sentence)
{
    // Checked on each call, since coroutines get here after an await and the notes store may have
    // been destroyed by then.
    if (m_notes)
        m_notes->setLastError(sentence);
}

void ShapesStore::setActive(const QString &noteId, const std::optional<ActiveSummary> &summary)
{
    if (m_notes)
        m_notes->setActiveSummary(noteId, summary);
}

QCoro::Task<> ShapesStore::loadLibrary()
{
    // No fetch time means there is nothing fresh to rely on: never fetched, reset, or a summary
    // generation has ended since. An age of 299 s returns here, 300 s fetches again.
    if (m_libraryAt && m_libraryAt->secsTo(now()) < kLibraryFreshSeconds)
        co_return;
    QPointer<ShapesStore> self(this);
    // Taken before the await, so that a reset() while the request runs makes the numbers differ
    // and the answer is dropped instead of refilling a cleared store.
    const quint64 generation = m_generation;
    std::optional<ShapesLibrary> fetched;
    try {
        fetched = co_await m_api.send(Endpoints::shapes<ShapesLibrary>());
    } catch (const std::exception &) {
        // A catalogue that can't be had leaves the one there was (or the built-ins).
    }
    if (!self || !fetched || generation != self->m_generation)
        co_return;
    self->m_library = std::move(fetched);
    self->m_libraryAt = self->now();
    emit self->changed();
}

QCoro::Task<> ShapesStore::loadVersions(QString noteId)
{
    if (m_versionsLoading.contains(noteId))
        co_return;
    // Marked before the first suspension, so a second call for the same note made while the
    // request runs finds the mark and returns at once.
    m_versionsLoading.insert(noteId);
    emit versionsChanged();
    QPointer<ShapesStore> self(this);
    const quint64 generation = m_generation;
    std::optional<NoteSummaries> fetched;
    try {
        fetched = co_await m_api.send(Endpoints::noteSummaries<NoteSummaries>(noteId));
    } catch (const std::exception &) {
        // The versions there were stay; the panel shows them as they are.
    }
    if (!self)
        co_return;
    // Removed whatever the outcome, even after a reset(): a mark left behind would make later
    // loads of this note return without fetching.
    self->m_versionsLoading.remove(noteId);
    if (fetched && generation == self->m_generation)
        self->m_versions.insert(noteId, *fetched);
    // Sent after a failure too, because the set of loading notes has changed even when the
    // versions haven't.
    emit self->versionsChanged();
}

QCoro::Task<> ShapesStore::activate(QString noteId, std::optional<QString> summaryId)
{
    if (!m_notes || m_switching.contains(noteId))
        co_return;
    m_switching.insert(noteId);
    emit switchingChanged();
    // Remembered for the way back after a failure. It stays empty when the notes store has no
    // detail for the note.
    std::optional<ActiveSummary> previous;
    if (const std::optional<NoteDetail> detail = m_notes->detail(noteId))
        previous = detail->activeSummary.value;
    // The Brief needs nothing from the service to be shown, so it appears before the request; a
    // version appears once the answer brings its ActiveSummary.
    if (!summaryId)
        setActive(noteId, std::nullopt);
    QPointer<ShapesStore> self(this);
    const quint64 generation = m_generation;
    std::optional<ActivatedSummary> answer;
    std::exception_ptr failure;
    try {
        if (summaryId)
            answer = co_await m_api.send(Endpoints::activateSummary<ActivatedSummary>(noteId, *summaryId));
        else
            answer = co_await m_api.send(Endpoints::activateBrief<ActivatedSummary>(noteId));
    } catch (const std::exception &) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // After a reset() neither the answer nor the old summary is written; what remains is taking
    // the switching mark off.
    if (generation == self->m_generation) {
        if (answer) {
            self->setActive(noteId, answer->activeSummary.value);
        } else {
            self->setActive(noteId, previous);
            self->setError(words(failure, switchFailed()));
        }
        // The versions are reloaded after success and failure alike, and the note counts as
        // switching until that returns. It is one more await, hence the second check of self.
        co_await self->loadVersions(noteId);
        if (!self)
            co_return;
    }
    self->m_switching.remove(noteId);
    emit self->switchingChanged();
}

void ShapesStore::apply(const QString &ref, const QString &noteId, bool regenerate)
{
    if (ref == u"brief") {
        spawn(activate(noteId, std::nullopt));
        return;
    }
    generate(ref, noteId, regenerate);
}

void ShapesStore::generate(const QString &ref, const QString &noteId, bool regenerate)
{
    // One generation per note: a pick made while one runs is dropped, not queued.
    if (m_tasks.count(noteId))
        return;
    std::optional<ShapeMeta> shape;
    if (m_library) {
        // With a catalogue loaded, the app's own shapes aren't searched as well; a ref the
        // catalogue lacks gets the plain "Summary" badge below until a "meta" event brings the
        // real one.
        shape = m_library->find(ref);
    } else {
        for (const ShapeMeta &builtin : Shapes::builtins())
            if (builtin.ref == ref)
                shape = builtin;
    }
    const ShapeBadge badge = shape ? shape->badge() : ShapeBadge{ref, QStringLiteral("Summary"), {}, {}};
    // The stream has to exist before the task starts, because takeEvent() ignores "meta" for a
    // note without one and shows no "delta" either.
    setStream(noteId, Stream{badge, {}});
    const quint64 id = ++m_serial;
    // Entered before start(), since the task may run to its end inside that call and looks for its
    // own id here to clean up. The handle is filled in afterwards if the entry is still there.
    m_tasks[noteId] = Running{id, {}};
    TaskHandle handle =
        start([self = QPointer<ShapesStore>(this), noteId, ref, regenerate, id, generation = m_generation](
                  CancelToken token) { return runGeneration(self, noteId, ref, regenerate, id, generation, token); });
    // A generation that ended before start() returned has already let go of its entry.
    if (auto it = m_tasks.find(noteId); it != m_tasks.end() && it->second.id == id)
        it->second.handle = std::move(handle);
}

// Static, with its arguments held by value, so the coroutine's frame stays valid when the store is
// destroyed while it waits; the store is reached through self alone.
QCoro::Task<> ShapesStore::runGeneration(QPointer<ShapesStore> self, QString noteId, QString ref, bool regenerate,
                                         quint64 id, quint64 generation, CancelToken token)
{
    if (!self)
        co_return;
    SummaryWire::StreamReader summary;
    std::exception_ptr failure;
    try {
        std::unique_ptr<ServerEventStream> events =
            self->m_api.stream(Endpoints::generateSummary(noteId, ref, regenerate));
        while (true) {
            std::optional<ServerEvent> event = co_await events->next(token);
            // No event means the stream has ended. The store may also have gone during the wait,
            // so self is tested before each event is handed on.
            if (!event || !self)
                break;
            self->takeEvent(noteId, *event, summary);
        }
    } catch (const Cancelled &) {
        // Cancelled by reset() or by the store going away: nothing to say.
    } catch (const std::exception &) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    const bool current = generation == self->m_generation;
    if (failure && current)
        self->generationFailed(failure);
    // The id tells this run from a later one for the same note. If run 1 is cancelled by reset()
    // and run 2 starts before 1 has ended, run 1 finds id 2 here and leaves that entry and its
    // stream alone.
    if (auto it = self->m_tasks.find(noteId); it != self->m_tasks.end() && it->second.id == id) {
        // Its handle is this task's own; what remains awaits nothing it cancels.
        self->m_tasks.erase(it);
        self->setStream(noteId, std::nullopt);
    }
    // The catalogue itself stays, but without a fetch time the next loadLibrary() asks the service
    // again even within the 300 s.
    self->m_libraryAt.reset();
    // After a sign-out the previous account's versions are not asked for again.
    if (current)
        co_await self->loadVersions(noteId);
}

// Handles one server event: "meta" replaces the badge, "delta" adds text, "summary" sets the
// note's active summary and "chat_error" reports a sentence. Events with other names are ignored.
void ShapesStore::takeEvent(const QString &noteId, const ServerEvent &event, SummaryWire::StreamReader &summary)
{
    if (event.name == u"meta") {
        const std::optional<QJsonObject> object = objectIn(event.data);
        if (!object || !m_streams.contains(noteId))
            return;
        try {
            Stream stream = m_streams.value(noteId);
            // Throws when the shape is missing or can't be decoded; the stream then keeps the
            // badge it had, as setStream() isn't reached.
            stream.shape = Json::required<ShapeBadge>(*object, QStringLiteral("shape"));
            setStream(noteId, stream);
        } catch (const Json::DecodingError &) {
        }
    } else if (event.name == u"delta") {
        // Only a line feed completes a line: until one comes, what was read stands.
        if (!event.data.contains(u'\n')) {
            // Text without a line feed is stored in the reader without a signal: "Key po" changes
            // nothing on screen, and "ints\n" after it shows the whole line.
            summary.append(event.data);
            return;
        }
        // What is shown shares the open section's blocks with the reader: let
        // go of it first, so the reader adds to them in place instead of
        // copying them all for each line (a long section would cost its
        // length squared). It is set again below, before anything can look.
        if (const auto it = m_streams.find(noteId); it != m_streams.end())
            it->content = {};
        summary.append(event.data);
        if (!m_streams.contains(noteId))
            return;
        Stream stream = m_streams.value(noteId);
        stream.content = RenderedSummary{summary.sections()};
        setStream(noteId, stream);
    } else if (event.name == u"summary") {
        const std::optional<QJsonObject> object = objectIn(event.data);
        if (!object)
            return;
        const ActivatedSummary activated = ActivatedSummary::fromJson(*object);
        // An event without an active summary leaves the note's current one in place instead of
        // clearing it.
        if (activated.activeSummary.value)
            setActive(noteId, activated.activeSummary.value);
    } else if (event.name == u"chat_error") {
        // A space is what tells a sentence from a bare code: "limit_hit" is replaced by the
        // general sentence, "Try again later" is shown as it came.
        setError(event.data.contains(u' ') ? event.data : QStringLiteral("Summary generation failed"));
    }
}

// Expects a failure that is set, as rethrowing a null exception_ptr is undefined. The rethrow
// gives httpStatus() the exception object; without a status the optional equals neither 429 nor
// 409 and the general wording is used.
void ShapesStore::generationFailed(const std::exception_ptr &failure)
{
    std::optional<int> status;
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        status = httpStatus(e);
    }
    if (status == 429)
        setError(QStringLiteral("Daily summary limit reached. Try again tomorrow."));
    else if (status == 409)
        setError(QStringLiteral("Already writing a summary for this note. Give it a moment."));
    else
        setError(words(failure, QStringLiteral("Couldn't generate this summary")));
}

// Replaces the stored version with the same id and never adds one, so an edit or its undoing can't
// bring back a version that a reload has dropped.
void ShapesStore::setVersion(const QString &noteId, const SummaryVersion &version)
{
    auto it = m_versions.find(noteId);
    if (it == m_versions.end())
        return;
    for (SummaryVersion &stored : it->items) {
        if (stored.id == version.id) {
            if (stored == version)
                return;
            stored = version;
            emit versionsChanged();
            return;
        }
    }
}

QCoro::Task<> ShapesStore::change(SummaryVersion version, QString noteId, SummaryChange change)
{
    const auto list = m_versions.constFind(noteId);
    if (list == m_versions.cend())
        co_return;
    std::optional<SummaryVersion> kept;
    // The store's own copy is the base of the edit and of the undoing, since the caller's may be
    // out of date. A version that isn't in the loaded list sends no request.
    for (const SummaryVersion &stored : list->items)
        if (stored.id == version.id)
            kept = stored;
    if (!kept)
        co_return;
    SummaryVersion edited = *kept;
    if (const auto *label = std::get_if<SummaryChange::Label>(&change.change))
        edited.label = label->value;
    else if (const auto *pinned = std::get_if<SummaryChange::Pinned>(&change.change))
        edited.pinned = pinned->value;
    // Shown before the request is sent; on success nothing more happens, as the edited version is
    // already in place.
    setVersion(noteId, edited);
    QPointer<ShapesStore> self(this);
    const quint64 generation = m_generation;
    std::exception_ptr failure;
    try {
        co_await m_api.send(Endpoints::updateSummary(noteId, version.id, change));
    } catch (const std::exception &) {
        failure = std::current_exception();
    }
    if (!self || !failure || generation != self->m_generation)
        co_return;
    // Looked up again: the list may have been reloaded meanwhile.
    self->setVersion(noteId, *kept);
    self->setError(words(failure, updateFailed()));
}

QCoro::Task<> ShapesStore::rename(SummaryVersion version, QString noteId, QString label)
{
    const QString trimmed = SummaryMarkers::trimSpaces(label);
    // An empty result travels as nullopt, so the label becomes unset rather than an empty string.
    SummaryChange edit{SummaryChange::Label{trimmed.isEmpty() ? std::nullopt : std::optional(trimmed)}};
    co_await change(std::move(version), std::move(noteId), std::move(edit));
}

QCoro::Task<> ShapesStore::togglePin(SummaryVersion version, QString noteId)
{
    // The new value is the opposite of the caller's copy and must be read before that copy is
    // moved away in the next statement.
    SummaryChange edit{SummaryChange::Pinned{!version.pinned}};
    co_await change(std::move(version), std::move(noteId), std::move(edit));
}

void ShapesStore::reset()
{
    // Raised before anything is cancelled, so a coroutine that resumes from here on already sees
    // that its work is out of date.
    ++m_generation;
    // Cancelling first: each generation's ending then finds nothing of its own.
    std::map<QString, Running> running = std::move(m_tasks);
    // A moved-from map is valid but its content is unspecified; clearing makes it surely empty,
    // and isWriting() false.
    m_tasks.clear();
    for (auto &[note, task] : running)
        task.handle.cancel();
    // Noted before the clearing below, so that resetting an empty store sends no signals.
    const bool had = m_library.has_value() || !m_versions.isEmpty();
    m_library.reset();
    m_libraryAt.reset();
    const bool hadVersions = !m_versions.isEmpty();
    m_versions.clear();
    if (had)
        emit changed();
    if (hadVersions)
        emit versionsChanged();
    if (!m_streams.isEmpty()) {
        m_streams.clear();
        emit streamsChanged();
    }
}

} // namespace Velto

#include "moc_ShapesStore.cpp"
