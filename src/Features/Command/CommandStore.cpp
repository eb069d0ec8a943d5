/*
 * Turns a typed query, the search answer and the application's current state into palette rows,
 * and previews, copies or runs the selected one. Rows are not kept: groups(), items() and
 * selected() rebuild them from sources() and state() on each call, so a signal only has to say
 * that something may have changed. A new query passes through setQuery() to a debounced search(),
 * whose answer counts only while m_generation is unchanged. open() installs the key monitor, and
 * close() removes it and stops the search and the preview. Dependencies may be null and are tested
 * before use.
 */
#include "Features/Command/CommandStore.h"

#include "Backend/APIError.h"
#include "Features/Command/CommandHost.h"
#include "Features/Dictation/Records/DictationFixtures.h"
#include "Features/Dictation/Records/DictationStore.h"
#include "Features/Dictation/Records/DictationTrace.h"
#include "Features/Notes/NoteText.h"
#include "Features/Notes/NotesStore.h"
#include "Features/Shell/Navigation.h"
#include "Features/Settings/Store/Settings.h"
#include "Features/Workspace/WorkspaceStore.h"
#include "Models/TextUnits.h"
#include "Platform/Clipboard/Clipboard.h"
#include "Platform/Clock.h"
#include "Platform/Keys/KeySource.h"
#include "Platform/Autostart/Autostart.h"
#include "Platform/UrlOpener.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QLoggingCategory>

namespace Velto {

Q_LOGGING_CATEGORY(lcCommand, "velto.command")

namespace {

// Coroutines build no string literals of their own (a GCC 12 trap).
QString noEndpointSentence()
{
    return QStringLiteral("Search needs a newer Velto server");
}
QString failedSentence()
{
    return QStringLiteral("Could not search");
}
QString copiedSentence()
{
    return QStringLiteral("Copied");
}
QString noTraceSentence()
{
    return QStringLiteral("No trace yet");
}
QString couldNotWriteSentence()
{
    return QStringLiteral("Could not write the test case");
}
QString savedToPrefix()
{
    return QStringLiteral("Saved to ");
}

/// The last dictation as a test case: its stages, with what it should have
/// been left for the user to write.
DictationFixture fixtureFrom(const TraceLine &line)
{
    DictationFixture f;
    f.id = line.clientKey;
    f.ts = line.ts;
    f.language = line.language;
    f.script = std::nullopt;
    f.surface = QStringLiteral("plain");
    // A trace line without a mode key is filed under "default".
    f.modeKey = line.modeKey.value_or(QStringLiteral("default"));
    f.output = line.output;
    f.markup = false;
    // The six texts are matched by position, so their order has to stay in step with the
    // declaration of the stages.
    f.stages = {line.text.cloudFormatted, line.text.cloudRaw, line.text.draftFormatted,
                line.text.draftRaw,       line.text.polished, line.text.typed};
    f.expected = QString();
    f.needsServer = false;
    f.unexpectedScripts = {};
    f.note = QStringLiteral("Saved from ") + CommandKeys::palette();
    return f;
}

/// The sentence for a failed search; a server without the endpoint is told
/// apart from every other failure.
QString failureSentence(const std::exception &error)
{
    // Anything that is not an APIError gets the general sentence. A missing endpoint is recognised
    // in two forms, the NotDeployed kind and a Server error with status 404; a Server error with
    // status 500 still reads "Could not search".
    if (const auto *api = dynamic_cast<const APIError *>(&error)) {
        if (api->kind() == APIError::Kind::NotDeployed
            || (api->kind() == APIError::Kind::Server && api->status() == 404))
            return noEndpointSentence();
    }
    return failedSentence();
}

} // namespace

Endpoint<SearchResults> searchEndpoint(const QString &q, int limit)
{
    Endpoint<SearchResults> e;
    e.method = HTTPMethod::Get;
    e.path = QStringLiteral("/v1/search");
    e.query = {{QStringLiteral("q"), q}, {QStringLiteral("limit"), QString::number(limit)}};
    return e;
}

// Relays the five signals whose values shape the rows, so the setters below need not emit
// itemsChanged themselves. The searching flag and the notice are left out because the rows do not
// depend on them.
CommandStore::CommandStore(APIClient api, QObject *parent) : QObject(parent), m_api(std::move(api))
{
    for (auto signal : {&CommandStore::queryChanged, &CommandStore::hitsChanged, &CommandStore::searchErrorChanged,
                        &CommandStore::selectionChanged, &CommandStore::isOpenChanged})
        connect(this, signal, this, &CommandStore::itemsChanged);
}

// Delegates first, so the relays are in place before the dependencies are connected.
CommandStore::CommandStore(APIClient api, Deps deps, QObject *parent) : CommandStore(std::move(api), parent)
{
    setDeps(std::move(deps));
}

// Takes the monitor down directly instead of calling close(), so no change signals are emitted
// from a store that is being destroyed.
CommandStore::~CommandStore()
{
    removeKeys();
}

void CommandStore::setDeps(Deps deps)
{
    // setDeps() may be called again, so every connection from the previous objects is dropped
    // first; otherwise an old store would keep emitting itemsChanged here, and one passed twice
    // would do so double. An object connected further down must also appear in this list.
    for (QObject *o : std::initializer_list<QObject *>{m_deps.notes, m_deps.dictation, m_deps.capture, m_deps.settings,
                                                       m_deps.workspace})
        if (o)
            disconnect(o, nullptr, this, nullptr);
    m_deps = std::move(deps);
    const auto changed = [this] { emit itemsChanged(); };
    if (m_deps.notes) {
        connect(m_deps.notes, &NotesStore::notesChanged, this, changed);
        connect(m_deps.notes, &NotesStore::detailsChanged, this, changed);
        connect(m_deps.notes, &NotesStore::speakersChanged, this, changed);
    }
    if (m_deps.dictation)
        connect(m_deps.dictation, &DictationStore::sessionsChanged, this, changed);
    if (m_deps.capture)
        connect(m_deps.capture, &CaptureStore::stateChanged, this, changed);
    if (m_deps.workspace)
        connect(m_deps.workspace, &WorkspaceStore::currentChanged, this, changed);
    if (Settings *s = m_deps.settings) {
        // A setting that state() reads needs its signal here, or an open palette goes on showing
        // the old value until something else emits itemsChanged.
        for (auto signal :
             {&Settings::noticeCallsChanged, &Settings::recordWithoutAskingChanged, &Settings::hideMeetingPanelsChanged,
              &Settings::dictationKeyChanged, &Settings::handsFreeChanged, &Settings::languageChanged,
              &Settings::dictationWritingChanged, &Settings::dictationHindiChanged, &Settings::screenCapturesChanged,
              &Settings::hideCircleChanged, &Settings::sidebarCollapsedChanged, &Settings::launchAtLoginErrorChanged})
            connect(s, signal, this, changed);
    }
    emit itemsChanged();
}

// ---- what the groups read ----

CommandState CommandStore::state() const
{
    // Starts from the defaults of CommandState, and a missing dependency leaves its fields at
    // them: without settings, for example, noticeCalls stays true and dictationKey stays rightAlt.
    CommandState s;
    if (m_deps.capture)
        s.recording = m_deps.capture->state();
    if (m_deps.workspace && m_deps.workspace->current())
        s.role = m_deps.workspace->role();
    if (const Settings *st = m_deps.settings) {
        s.sidebarCollapsed = st->sidebarCollapsed();
        s.dictationKey = st->dictationKey();
        s.noticeCalls = st->noticeCalls();
        s.recordWithoutAsking = st->recordWithoutAsking();
        s.handsFree = st->handsFree();
        s.speaks = st->dictationSpeaks();
        s.hideMeetingPanels = st->hideMeetingPanels();
        s.screenCaptures = st->screenCaptures();
        s.hideCircle = st->hideCircle();
    }
    // Neither the autostart entry nor the trace file announces a change: both
    // are read on every build.
    s.autostartEnabled = m_deps.autostart && m_deps.autostart->enabled();
    // The empty root is ruled out first because QDir takes an empty path as the current directory,
    // where an unrelated trace.jsonl would then count as the trace.
    s.traceExists = !m_deps.dictationRoot.isEmpty()
                    && QFileInfo::exists(QDir(m_deps.dictationRoot).filePath(QStringLiteral("trace.jsonl")));
    s.webHost = m_deps.webHost;
    if (m_deps.host) {
        const CommandHost::SpotterState spotter = m_deps.host->spotter();
        s.spotterOffered = spotter.offered;
        s.spotterVisible = spotter.visible;
        s.trayShown = m_deps.host->trayShown();
    }
    if (m_deps.dictation)
        s.sessions = m_deps.dictation->sessions();
    if (m_deps.clock)
        s.dates.now = m_deps.clock->now();
    // Captures this to reach the label cache, so the returned state must not be used after the
    // store is gone. The dates are copied at this point and therefore have to be filled in above.
    // The key holds the start time, locale and zone but not dates.now, so a cached label must not
    // depend on the current time.
    s.clockOf = [this, dates = s.dates](qint64 ms) {
        const QPair<qint64, QString> key{ms, dates.locale.name() + u'|' + QString::fromUtf8(dates.zone.id())};
        auto it = m_clockLabels.constFind(key);
        if (it != m_clockLabels.cend())
            return *it;
        // Keeps the cache bounded: once it holds 257 labels, the next new one empties it and
        // becomes its only entry. Clearing comes before the insert, since the returned value is
        // read through the inserted iterator.
        if (m_clockLabels.size() > 256)
            m_clockLabels.clear();
        return *m_clockLabels.insert(key, DateLabels::clockLabel(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC), dates));
    };
    return s;
}

CommandSources CommandStore::sources() const
{
    CommandSources src;
    src.query = m_query;
    src.hits = m_hits;
    // The grouping learns only that the search failed; the sentence itself stays in m_searchError.
    src.searchFailed = m_searchError.has_value();
    if (m_deps.notes) {
        src.notes = m_deps.notes->notes();
        src.origins = m_deps.notes->origins();
    }
    src.tile = m_deps.tile;
    return src;
}

QList<CommandGroup> CommandStore::groups() const
{
    return CommandItems::groups(sources(), state());
}

// Joins the groups in order into the flat list that m_selection indexes. Group labels take no
// index: with groups of three and two rows, index 3 is the first row of the second group.
QList<CommandItem> CommandStore::items() const
{
    QList<CommandItem> out;
    for (const CommandGroup &g : groups())
        out << g.items;
    return out;
}

std::optional<CommandItem> CommandStore::selected() const
{
    const QList<CommandItem> all = items();
    if (all.isEmpty())
        return std::nullopt;
    // The rows can shrink without the selection being told, so the index is clamped on reading:
    // with five rows left, a selection of 7 yields row 4. m_selection itself is not corrected
    // here.
    return all.at(std::clamp(m_selection, 0, int(all.size()) - 1));
}

// Looks only at a detail the notes store already holds and starts no load. loadPreview() asks for
// the selected note's detail, and its arrival reaches the view through detailsChanged and
// itemsChanged.
std::optional<CommandItems::MatchedLine> CommandStore::matchedLine(const CommandNote &note) const
{
    if (!m_deps.notes)
        return std::nullopt;
    const QStringList words = CommandItems::words(m_query);
    if (words.isEmpty())
        return std::nullopt;
    const std::optional<NoteDetail> detail = m_deps.notes->detail(note.id);
    if (!detail)
        return std::nullopt;
    return CommandItems::matchedLine(*detail, m_deps.notes->speakers().value(note.id), words);
}

// ---- opening and closing ----

void CommandStore::open()
{
    // Opening an open palette keeps its query, hits and selection.
    if (m_isOpen)
        return;
    setOpen(true);
    // close() leaves the last query and hits in place, so they are cleared here. setQuery()
    // returns early when the query is already empty, which is why the other fields are reset and
    // the preview loaded explicitly.
    setQuery(QString());
    setHits({});
    setSearchError(std::nullopt);
    setSelection(0);
    installKeys();
    loadPreview();
    // The autostart entry and the trace file may have changed while closed.
    emit itemsChanged();
}

void CommandStore::close()
{
    if (!m_isOpen)
        return;
    setOpen(false);
    removeKeys();
    // Invalidates an answer that is already on its way back when the cancel comes too late to stop
    // it. The notice, trace and test case tasks are not cancelled and may finish after closing.
    ++m_generation;
    m_searchTask.cancel();
    m_previewTask.cancel();
    setSearching(false);
}

void CommandStore::reset()
{
    // Does nothing when the palette is already closed, so the fields are cleared here in either
    // case.
    close();
    setQuery(QString());
    setHits({});
    setSelection(0);
    setSearchError(std::nullopt);
}

// ---- the query and the search ----

void CommandStore::setQuery(const QString &query)
{
    if (m_query == query)
        return;
    m_query = query;
    emit queryChanged();
    onQueryChanged();
}

void CommandStore::onQueryChanged()
{
    // The old index means nothing in the new result, so the first row is selected again.
    setSelection(0);
    // Raised before the new task copies it, so that the task carries the new number and all
    // earlier ones stop matching.
    ++m_generation;
    m_searchTask.cancel();
    // A query of white space alone has no words and counts as empty: nothing is sent, and hits and
    // error go at once. With words, the previous hits stay until the new answer or failure
    // replaces them.
    if (!CommandItems::words(m_query).isEmpty()) {
        setSearching(true);
        const QString q = TextUnits::trimSpacesAndTabs(m_query);
        const quint64 generation = m_generation;
        // The store may be destroyed while the task waits, so it is reached through a guarded
        // pointer that is tested after the wait.
        QPointer<CommandStore> self(this);
        Platform::Clock *clock = m_deps.clock;
        m_searchTask = start([self, q, generation, clock](CancelToken token) -> QCoro::Task<> {
            try {
                if (clock)
                    co_await clock->sleep(debounce, token);
                else
                    co_await sleepFor(debounce, token);
            } catch (const Cancelled &) {
                co_return;
            }
            // Stops a task whose sleep ended just before it was cancelled. If "a" was typed at
            // generation 1 and "ab" raised it to 2, the first task finds 1 against 2 and sends no
            // request.
            if (!self || token.isCancelled() || self->m_generation != generation)
                co_return;
            co_await self->search(q, generation, token);
        });
    } else {
        setHits({});
        setSearchError(std::nullopt);
        setSearching(false);
    }
    loadPreview();
}

// The parameters are taken by value because they must live in the coroutine across the wait. A
// failure is turned into a sentence first and applied only after the check for a newer search.
QCoro::Task<> CommandStore::search(QString q, quint64 generation, CancelToken token)
{
    QPointer<CommandStore> self(this);
    std::optional<SearchResults> answer;
    std::optional<QString> failure;
    try {
        Endpoint<SearchResults> request = searchEndpoint(q, searchLimit);
        answer = co_await m_api.send(std::move(request), token);
    } catch (const Cancelled &) {
        // The searching flag is left alone: onQueryChanged() and close(), which cancel this task,
        // set it themselves.
        co_return;
    } catch (const std::exception &e) {
        failure = failureSentence(e);
    }
    // Only the newest search may change the store: a success or a failure
    // that comes back after its query was replaced, or the palette closed,
    // is dropped alike.
    if (!self || token.isCancelled() || self->m_generation != generation)
        co_return;
    if (failure) {
        qCInfo(lcCommand) << "search failed:" << *failure;
        // Hits of an earlier query must not stand beside the error of this one.
        self->setHits({});
        self->setSearchError(failure);
    } else {
        self->setHits(answer->items);
        self->setSearchError(std::nullopt);
    }
    self->setSearching(false);
    // The selected index may now point at a different row, so its preview is requested anew.
    self->loadPreview();
}

// ---- selection and preview ----

void CommandStore::move(int delta)
{
    const int n = int(items().size());
    if (n == 0)
        return;
    const int current = std::clamp(m_selection, 0, n - 1);
    // Wraps at both ends. The remainder of a negative number is negative in C++, hence the added
    // n: with five rows, going up from row 0 gives -1, then 4, and going down from row 4 gives 5,
    // then 0.
    setSelection(((current + delta) % n + n) % n);
    loadPreview();
}

void CommandStore::select(const CommandItem &item)
{
    selectId(item.id());
}

void CommandStore::selectId(const QString &id)
{
    const QList<CommandItem> all = items();
    for (int i = 0; i < all.size(); ++i) {
        if (all.at(i).id() != id)
            continue;
        // Choosing the row that is already selected does not restart its preview. An id that
        // matches no row leaves the selection as it was.
        if (i == m_selection)
            return;
        setSelection(i);
        loadPreview();
        return;
    }
}

void CommandStore::loadPreview()
{
    // Cancelled before anything is tested, so that moving to a row without a preview also ends the
    // previous row's load.
    m_previewTask.cancel();
    if (!m_deps.notes)
        return;
    const std::optional<CommandItem> item = selected();
    if (!item || !item->note())
        return;
    const QString id = item->note()->id;
    if (const std::optional<NoteDetail> held = m_deps.notes->detail(id)) {
        // A held detail is enough once its note is no longer in flight; until then it is loaded
        // again, since it may still change. A status that cannot be read is treated as
        // NoteStatus::unknown.
        if (!inFlight(noteStatusFromRaw(held->status).value_or(NoteStatus::unknown)))
            return;
    }
    // The task hands nothing back to this store: the detail lands in the notes store, whose
    // signals refresh the rows.
    QPointer<NotesStore> notes = m_deps.notes;
    m_previewTask = start([notes, id](CancelToken) -> QCoro::Task<> {
        if (notes)
            co_await notes->loadDetail(id, false);
    });
}

// ---- notices ----

void CommandStore::say(const QString &text)
{
    sayFor(text, noticeTime);
}

void CommandStore::sayFor(const QString &text, std::chrono::milliseconds duration)
{
    // Shown at once; the task below only takes it away. Repeating the same text emits no signal
    // but still starts the time afresh.
    setNotice(text);
    QPointer<CommandStore> self(this);
    Platform::Clock *clock = m_deps.clock;
    // Replacing the handle cancels the previous timer, which then never
    // clears the newer notice.
    m_noticeTask = start([self, clock, duration](CancelToken token) -> QCoro::Task<> {
        try {
            if (clock)
                co_await clock->sleep(duration, token);
            else
                co_await sleepFor(duration, token);
        } catch (const Cancelled &) {
            co_return;
        }
        // The sleep may have ended just before a newer notice cancelled this timer, so the token
        // is tested once more.
        if (self && !token.isCancelled())
            self->setNotice(std::nullopt);
    });
}

// ---- running ----

void CommandStore::run(const CommandItem &item)
{
    // Announced before the action, which may close the palette or quit the application. Opening a
    // note or a setting closes the palette, while copying a dictation leaves it open.
    emit runRequested(item.id());
    if (const CommandNote *note = item.note()) {
        openNote(*note);
    } else if (const DictationSession *session = item.dictation()) {
        copy(session->text);
    } else if (const CommandAction *action = item.action()) {
        runAction(*action);
    } else if (const CommandSetting *setting = item.setting()) {
        close();
        if (m_deps.navigation)
            m_deps.navigation->openSettings(settingsTabFromSettingID(setting->id));
    }
    // What running changed may not announce itself (the autostart entry).
    emit itemsChanged();
}

void CommandStore::showPage(Page page)
{
    if (m_deps.navigation)
        m_deps.navigation->setPage(page);
}

void CommandStore::runAction(const CommandAction &action)
{
    using Kind = CommandActionKind;
    CommandHost *host = m_deps.host;
    // The kinds handled in this first switch return before close() and so leave the palette open.
    // A new kind named in neither switch would just close it.
    switch (action.kind) {
    case Kind::pauseRecording:
    case Kind::resumeRecording:
        // Both rows call the same toggle, so the capture's own state decides whether it pauses or
        // resumes.
        if (m_deps.capture)
            m_deps.capture->togglePause();
        return;
    case Kind::copyLastDictation:
        if (m_deps.dictation) {
            // Takes the first session that has text, so "last" relies on sessions() listing the
            // newest first. Sessions with empty text are passed over, and if none has text nothing
            // is copied.
            for (const DictationSession &session : m_deps.dictation->sessions()) {
                if (!session.text.isEmpty()) {
                    copy(session.text);
                    break;
                }
            }
        }
        return;
    case Kind::copyLastDictationTrace: copyTrace(); return;
    case Kind::saveDictationFixture: saveFixture(); return;
    case Kind::noticeCalls:
        // Inverts the setting as it is now, not the toggle value in the row, which may have been
        // built earlier.
        if (Settings *s = m_deps.settings)
            s->setNoticeCalls(!s->noticeCalls());
        return;
    case Kind::openAtLogin:
        if (Settings *s = m_deps.settings) {
            // The entry as it is now, which the setting may not know.
            const bool enabled = m_deps.autostart && m_deps.autostart->enabled();
            // An enabled entry is switched off and a disabled one on; a missing autostart object
            // counts as disabled.
            s->setLaunchAtLogin(!enabled);
        }
        return;
    case Kind::quit:
        if (host)
            host->quit();
        return;
    default: break;
    }

    // Every other action leaves the palette first.
    close();
    // Without a host none of the actions below run, not even the page changes that need only the
    // navigation.
    if (!host)
        return;
    switch (action.kind) {
    case Kind::recordNow: host->startRecording(); break;
    case Kind::stopRecording: host->stopRecording(); break;
    case Kind::goNotes: showPage(Page::notes); break;
    case Kind::goAsk: showPage(Page::ask); break;
    case Kind::checkDictation:
        if (m_deps.navigation)
            m_deps.navigation->checkDictationHere();
        break;
    case Kind::spotter: host->toggleSpotter(); break;
    case Kind::newChat:
        showPage(Page::ask);
        host->newAskChat();
        break;
    case Kind::goDictation: showPage(Page::dictation); break;
    case Kind::goMembers: showPage(Page::members); break;
    case Kind::goAdmin: showPage(Page::admin); break;
    case Kind::goIntegrations: showPage(Page::integrations); break;
    case Kind::goSettings: showPage(Page::settings); break;
    case Kind::toggleSidebar: host->toggleSidebar(); break;
    case Kind::changeDictationKey:
        showPage(Page::dictation);
        if (m_deps.navigation)
            m_deps.navigation->setWantsKeyPicker(true);
        break;
    case Kind::openWeb:
        if (m_deps.urlOpener && m_deps.webBase.isValid()) {
            QUrl url = m_deps.webBase;
            QString path = url.path();
            // Removes trailing slashes so that the joined path has no doubled one: "/app/" becomes
            // "/app/dashboard", and a bare "/" becomes "/dashboard".
            while (path.endsWith(u'/'))
                path.chop(1);
            url.setPath(path + QStringLiteral("/dashboard"));
            m_deps.urlOpener->open(url);
        }
        break;
    case Kind::signOut: host->signOut(); break;
    default: break;
    }
}

void CommandStore::openNote(const CommandNote &note, std::optional<qint64> ms)
{
    close();
    // Only a note in the notes list can be shown in the application, at the position ms if one is
    // given. Any other hit is opened on the web, where ms is not passed on.
    if (note.inList) {
        if (m_deps.navigation)
            m_deps.navigation->showNote(note.id, ms);
        return;
    }
    const QUrl url = NoteText::webURL(note.id, m_deps.webBase);
    if (m_deps.urlOpener && url.isValid() && !url.isEmpty())
        m_deps.urlOpener->open(url);
}

void CommandStore::copySummary(const CommandNote &note)
{
    std::optional<NoteDetail> detail = m_deps.notes ? m_deps.notes->detail(note.id) : std::nullopt;
    if (detail) {
        copy(NoteText::notes(*detail, m_deps.notes->speakers().value(note.id)));
        return;
    }
    // Without a held detail the text is made from the row alone, with no request: a note "Plan"
    // with bullets "A" and "B" gives the three lines "Plan", "- A" and "- B".
    QStringList lines{note.title};
    for (const QString &bullet : note.bullets)
        lines << QStringLiteral("- ") + bullet;
    copy(lines.join(u'\n'));
}

void CommandStore::copySelected()
{
    const std::optional<CommandItem> item = selected();
    if (!item)
        return;
    // Emitted for every kind of row, although only notes and dictations have something to copy.
    emit copyRequested(item->id());
    if (const CommandNote *note = item->note())
        copySummary(*note);
    else if (const DictationSession *session = item->dictation())
        copy(session->text);
}

// Searches freshly built rows and returns a copy, which outlives them. A row that has since
// disappeared gives none, and the calls by id then do nothing.
std::optional<CommandItem> CommandStore::itemWithId(const QString &id) const
{
    for (const CommandItem &item : items())
        if (item.id() == id)
            return item;
    return std::nullopt;
}

void CommandStore::runId(const QString &id)
{
    if (const std::optional<CommandItem> item = itemWithId(id))
        run(*item);
}

void CommandStore::openNoteId(const QString &id, qint64 ms)
{
    // A negative ms stands for no position, while 0 is a real one: -1 opens the note without a
    // position, 0 at its start.
    if (const std::optional<CommandItem> item = itemWithId(id); item && item->note())
        openNote(*item->note(), ms >= 0 ? std::optional<qint64>(ms) : std::nullopt);
}

void CommandStore::copySummaryId(const QString &id)
{
    if (const std::optional<CommandItem> item = itemWithId(id); item && item->note())
        copySummary(*item->note());
}

void CommandStore::openInDictation()
{
    close();
    showPage(Page::dictation);
}

void CommandStore::copy(const QString &text)
{
    // An empty text neither overwrites the clipboard nor shows a notice.
    if (text.isEmpty())
        return;
    if (m_deps.clipboard)
        m_deps.clipboard->setPlainText(text);
    sayFor(copiedSentence(), copiedTime);
}

void CommandStore::copyTrace()
{
    QPointer<CommandStore> self(this);
    // The trace is asked for at the moment of use; both the function and its result may be null,
    // and the two cases are treated alike.
    DictationTrace *trace = m_deps.trace ? m_deps.trace() : nullptr;
    if (!trace) {
        // No trace to read is the same as a trace without a line.
        setNotice(noTraceSentence());
        return;
    }
    m_traceTask = start([self, trace](CancelToken) -> QCoro::Task<> {
        const std::optional<QString> pretty = co_await trace->lastPretty();
        if (!self)
            co_return;
        if (pretty && !pretty->isEmpty())
            self->copy(*pretty);
        else
            // Set directly: no timer of its own, and a running one stays.
            self->setNotice(noTraceSentence());
    });
}

void CommandStore::saveFixture()
{
    QPointer<CommandStore> self(this);
    DictationTrace *trace = m_deps.trace ? m_deps.trace() : nullptr;
    DictationFixtureStore *fixtures = m_deps.fixtures;
    if (!trace || !fixtures) {
        say(noTraceSentence());
        return;
    }
    m_fixtureTask = start([self, trace, fixtures](CancelToken) -> QCoro::Task<> {
        const QList<TraceLine> lines = co_await trace->lines();
        // The store can go away during either wait in this task, so self is tested again after
        // each one.
        if (!self)
            co_return;
        if (lines.isEmpty()) {
            self->say(noTraceSentence());
            co_return;
        }
        // Uses the final line of the trace; last() must not be called on an empty list, so the
        // test above has to come first. An append that yields no path is reported as a failed
        // write.
        const std::optional<QString> path = co_await fixtures->append(fixtureFrom(lines.last()));
        if (!self)
            co_return;
        if (!path)
            self->say(couldNotWriteSentence());
        else
            self->say(savedToPrefix() + DictationFixtures::shortPath(*path));
    });
}

// ---- keys ----

void CommandStore::installKeys()
{
    // Keeps a second monitor from being installed while one is active, as its token would
    // overwrite the first, which could then not be removed.
    if (m_monitor || !m_deps.keys)
        return;
    QPointer<CommandStore> self(this);
    const int token = m_deps.keys->install(
        [self](const Platform::Keys::RawKeyEvent &event) { return self ? self->handleKey(event) : true; });
    // A monitor that could not be installed leaves the keys to the field;
    // the next open() tries again.
    m_monitor = token > 0 ? token : 0;
}

void CommandStore::removeKeys()
{
    if (!m_monitor)
        return;
    if (m_deps.keys)
        m_deps.keys->remove(m_monitor);
    // Cleared even when the key source no longer exists, as a leftover token would keep
    // installKeys() from ever installing again.
    m_monitor = 0;
}

bool CommandStore::handleKey(const Platform::Keys::RawKeyEvent &event)
{
    using namespace Platform::Keys;
    // Returning true lets the event go on to the field, and false keeps it here. Key releases and
    // events that arrive while closed are passed on.
    if (!m_isOpen || event.type != EventType::KeyDown)
        return true;
    switch (event.local) {
    case LocalKey::returnKey:
    case LocalKey::keypadEnter:
        // The key is kept back even when there is no row to run.
        if (const std::optional<CommandItem> item = selected())
            run(*item);
        return false;
    case LocalKey::down: move(1); return false;
    case LocalKey::up: move(-1); return false;
    case LocalKey::escape: close(); return false;
    case LocalKey::other: break;
    }
    // Only the Ctrl bit is tested, so further modifiers do not prevent a match, and lower-casing
    // makes "C" and "c" the same key. Other Ctrl combinations go on to the field.
    if (!(event.modifiers & Modifier::control) || event.characters.isEmpty())
        return true;
    const QString c = event.characters.toLower();
    if (c == u"c") {
        copySelected();
        return false;
    }
    if (c == u"k") {
        close();
        return false;
    }
    return true;
}

// ---- setters ----

void CommandStore::setSelection(int selection)
{
    if (m_selection == selection)
        return;
    // As in the setters below, the value is stored before the signal because connected code reads
    // it back at once, and an unchanged value emits nothing, which spares a rebuild of the rows.
    m_selection = selection;
    emit selectionChanged();
}

void CommandStore::setOpen(bool open)
{
    if (m_isOpen == open)
        return;
    m_isOpen = open;
    emit isOpenChanged();
}

void CommandStore::setSearching(bool searching)
{
    if (m_searching == searching)
        return;
    m_searching = searching;
    emit searchingChanged();
}

void CommandStore::setSearchError(const std::optional<QString> &error)
{
    if (m_searchError == error)
        return;
    m_searchError = error;
    emit searchErrorChanged();
}

void CommandStore::setHits(const QList<SearchHit> &hits)
{
    if (m_hits == hits)
        return;
    m_hits = hits;
    emit hitsChanged();
}

void CommandStore::setNotice(const std::optional<QString> &notice)
{
    if (m_notice == notice)
        return;
    m_notice = notice;
    emit noticeChanged();
}

} // namespace Velto

#include "moc_CommandStore.cpp"
