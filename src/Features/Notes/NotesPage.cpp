/*
 * Runs the notes page: the host holds the services it works with, and the page model holds what is
 * open, searched, being renamed or about to be deleted. Changes in the stores, the query or the
 * column count go through rebuildGrid(), which hands a fresh set of inputs to the grid model.
 * Opening and closing go through setOpenID(), which tells the navigation and loads the detail.
 * Work that belongs to the page on screen starts in appear() and is dropped in disappear().
 * Objects can go away during a wait, so coroutines hold guarded pointers and check them after
 * resuming.
 */
#include "Features/Notes/NotesPage.h"

#include "Backend/Backend.h"
#include "Features/Ask/AskStore.h"
#include "Features/Uploads/UploadCenter.h"
#include "Features/Notes/AudioPlayer.h"
#include "Features/Notes/LocalRecordings.h"
#include "Features/Notes/NoteText.h"
#include "Features/Notes/NotesStore.h"
#include "Platform/Clipboard/Clipboard.h"
#include "Platform/Clock.h"
#include "Platform/FileReveal/FileReveal.h"
#include "Platform/UrlOpener.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QLoggingCategory>

#include <algorithm>

Q_LOGGING_CATEGORY(lcNotesPage, "velto.notes.page")

namespace Velto {

namespace {
// Called from the host's initializer list, because the folder lookup needs a clock before the
// constructor body runs. For that m_ownClock has to be declared ahead of m_folders; otherwise its
// own construction would come afterwards and lose the clock made here.
Platform::Clock *ensureClock(Platform::Clock *given, std::unique_ptr<Platform::Clock> &own)
{
    if (given)
        return given;
    own = std::make_unique<Platform::SystemClock>();
    return own.get();
}
} // namespace

// ---- host ----

Hooks NotesPageHost::Deps::hooks() const
{
    return {
        VELTO_HOOK(*this, notes),  VELTO_HOOK(*this, uploads),      VELTO_HOOK(*this, player),
        VELTO_HOOK(*this, ask),    VELTO_HOOK(*this, shapes),       VELTO_HOOK(*this, clipboard),
        VELTO_HOOK(*this, opener), VELTO_HOOK(*this, reveal),       VELTO_HOOK(*this, saveDialog),
        VELTO_HOOK(*this, clock),  VELTO_HOOK(*this, navigation),   VELTO_HOOK(*this, api),
        VELTO_HOOK(*this, me),     VELTO_HOOK(*this, integrations),
    };
}

NotesPageHost::NotesPageHost(Deps deps, QObject *parent)
    : QObject(parent), m_deps(std::move(deps)), m_folders(*ensureClock(m_deps.clock, m_ownClock))
{
    // The web app of the clients it hands out, unless told otherwise.
    if (!m_deps.webBase.isValid())
        m_deps.webBase = m_deps.api ? m_deps.api().baseUrls().web : Backend::BaseUrls().web;
    // Done after ensureClock() has seen the null pointer. From here on deps().clock is set, and
    // the page uses it without a check.
    if (!m_deps.clock)
        m_deps.clock = m_ownClock.get();
    // The focus of the note's ask box switches several page keys off, so the page has to hear of
    // its changes.
    if (m_deps.ask)
        connect(m_deps.ask, &AskStore::noteBoxFocusedChanged, this, &NotesPageHost::focusChanged);
    // An address that failed to play is asked for afresh next time, never
    // kept: the service may have moved its recordings meanwhile.
    if (m_deps.player && m_deps.notes)
        connect(m_deps.player, &AudioPlayer::playbackFailed, m_deps.notes,
                [notes = m_deps.notes](const QString &note, const QString &) { notes->forgetAudioURL(note); });
    // A note asked for opens; the notes page chosen again goes back to the
    // list.
    if (m_deps.navigation) {
        connect(m_deps.navigation, &Navigation::noteRequestChanged, this, &NotesPageHost::requestChanged);
        connect(m_deps.navigation, &Navigation::pageChosenAgain, this, [this](Page page) {
            if (page == Page::notes)
                emit listRequested();
        });
    }
}

NotesPageHost::~NotesPageHost() = default;

void NotesPageHost::reveal(const QString &folder)
{
    if (!m_deps.reveal)
        return;
    // Clears the message of an earlier try, so a failure shown afterwards belongs to this folder.
    dismissRevealFailure();
    QPointer<NotesPageHost> self(this);
    // The callback reports that the folder could not be shown, possibly after the host is gone,
    // hence the guarded pointer. Keeping the folder is what makes revealFailure() return its
    // question.
    m_deps.reveal->reveal(folder, [self, folder] {
        if (!self)
            return;
        self->m_unrevealed = folder;
        emit self->revealFailureChanged();
    });
}

QString NotesPageHost::revealFailure() const
{
    return m_unrevealed ? QStringLiteral("No file manager could show the recording. Copy its folder's path?")
                        : QString();
}

void NotesPageHost::copyRevealFolder()
{
    // Copied first, because dismissing resets the folder.
    if (m_unrevealed && m_deps.clipboard)
        m_deps.clipboard->setPlainText(*m_unrevealed);
    dismissRevealFailure();
}

void NotesPageHost::dismissRevealFailure()
{
    if (!m_unrevealed)
        return;
    m_unrevealed.reset();
    emit revealFailureChanged();
}

std::optional<QString> NotesPageHost::folderOf(const QString &noteId)
{
    // Without a recordings root there is nowhere to look, and notes count as having no local
    // recording.
    if (m_deps.recordingsRoot.isEmpty())
        return std::nullopt;
    return m_folders.folder(noteId, m_deps.recordingsRoot);
}

void NotesPageHost::removeLocalRecording(const QString &noteId)
{
    const std::optional<QString> folder = folderOf(noteId);
    if (!folder)
        return;
    // Only a recording folder directly under the recordings root goes.
    const QFileInfo info(*folder);
    // Canonical paths have their links resolved, so the comparison is about real places. With the
    // root /r, the folder /r/a has the parent /r and goes; /r/a/b, or a link in /r that leads to
    // /x/b, has another parent and is kept. The root's path is empty when the root does not exist,
    // and then nothing is removed.
    const QString root = QDir(m_deps.recordingsRoot).canonicalPath();
    if (root.isEmpty() || QFileInfo(info.canonicalFilePath()).absolutePath() != root
        || info.fileName().startsWith(u'.')) {
        qCWarning(lcNotesPage) << "kept a recording folder outside the recordings root";
        return;
    }
    // A failed removal is only logged, since the note itself is already deleted.
    if (!QDir(info.canonicalFilePath()).removeRecursively())
        qCWarning(lcNotesPage) << "could not remove the deleted note's recording folder";
    // Told even after a failed removal, which may have taken part of the folder.
    if (m_deps.uploads)
        m_deps.uploads->kick();
}

// ---- page ----

NotesPageModel::NotesPageModel(QObject *parent) : QObject(parent), m_grid(new NotesGridModel(this)) {}

NotesPageModel::~NotesPageModel()
{
    // A page destroyed while on screen would otherwise leave its note marked as open in the
    // navigation.
    if (m_host && m_shown)
        disappear();
}

NotesStore *NotesPageModel::store() const
{
    return m_host ? m_host->deps().notes : nullptr;
}

void NotesPageModel::setHost(NotesPageHost *host)
{
    if (m_host == host)
        return;
    // The links to the old host's objects are cut first, or their changes would go on rebuilding
    // this page.
    for (const auto &link : std::as_const(m_hostLinks))
        disconnect(link);
    m_hostLinks.clear();
    m_host = host;
    // The grid gets its sources here before it is rebuilt, and the signals come last, so listeners
    // find the new host's data in place.
    connectHost();
    rebuildGrid();
    emit hostChanged();
    emit stateChanged();
    emit lineChanged();
    // A page already on screen when its host arrives starts as it appears.
    if (m_shown && m_host)
        appear();
}

void NotesPageModel::connectHost()
{
    if (!m_host)
        return;
    const NotesPageHost::Deps &d = m_host->deps();
    m_grid->origins = d.notes ? d.notes->origins() : LocalOrigins{};
    m_grid->callSources = d.callSources;
    // The grid is a child object and is destroyed after the page's own members, so its functions
    // reach the page through a guarded pointer. They look the store up at each call and so follow
    // a change of host.
    QPointer<NotesPageModel> self(this);
    m_grid->hitOf = [self](const NoteSummary &note, const QString &query) -> std::optional<QString> {
        if (!self || !self->store())
            return std::nullopt;
        return self->store()->matchLine(note, query);
    };
    m_grid->localRows = [self](const QList<UploadItem> &items) {
        QVariantList out;
        if (!self || !self->m_host || !self->m_host->deps().uploads)
            return out;
        // The third argument tells a row that it is the last of the box.
        for (qsizetype i = 0; i < items.size(); ++i)
            out.append(LocalRecordings::row(items.at(i), *self->m_host->deps().uploads, i + 1 == items.size(),
                                            self->m_grid->context));
        return out;
    };
    // The grid is rebuilt before the signal, so whoever reads the page in answer finds the new
    // rows.
    auto changed = [this] {
        rebuildGrid();
        emit stateChanged();
    };
    if (d.notes) {
        for (auto signal : {&NotesStore::notesChanged, &NotesStore::loadedChanged, &NotesStore::errorChanged,
                            &NotesStore::detailsChanged, &NotesStore::foreignChanged})
            m_hostLinks << connect(d.notes, signal, this, changed);
        // The store starting over (a change of user) while the list is on
        // screen would leave it saying it is fetching with nothing fetching.
        // Looked at once the store's change is whole.
        for (auto signal : {&NotesStore::loadedChanged, &NotesStore::loadingChanged})
            m_hostLinks << connect(d.notes, signal, this, &NotesPageModel::refetchIfEmptied, Qt::QueuedConnection);
        m_hostLinks << connect(d.notes, &NotesStore::lastErrorChanged, this, &NotesPageModel::restartLine);
        m_hostLinks << connect(d.notes, &NotesStore::noticeChanged, this, &NotesPageModel::restartLine);
    }
    if (d.uploads) {
        m_hostLinks << connect(d.uploads, &UploadCenter::itemsChanged, this, changed);
        m_hostLinks << connect(d.uploads, &UploadCenter::onlineChanged, this, changed);
    }
    if (d.player)
        m_hostLinks << connect(d.player, &AudioPlayer::noteIdChanged, this, &NotesPageModel::stateChanged);
    m_hostLinks << connect(m_host, &NotesPageHost::focusChanged, this, &NotesPageModel::stateChanged);
    // A request that comes while the page is off screen is left in the navigation; appear() takes
    // it later.
    m_hostLinks << connect(m_host, &NotesPageHost::requestChanged, this, [this] {
        if (m_shown)
            takeRequest();
    });
    m_hostLinks << connect(m_host, &NotesPageHost::listRequested, this, [this] {
        if (!m_openID)
            return;
        // Back to the list, wherever the note was opened from.
        m_returnTo.reset();
        setOpenID(std::nullopt);
        emit stateChanged();
    });
}

void NotesPageModel::rebuildGrid()
{
    GridInputs in;
    NotesStore *notes = store();
    in.shown = shown();
    in.query = m_query;
    in.loaded = notes && notes->loaded();
    in.error = notes ? notes->error() : QString();
    // Asked of the store's whole list, not of the search result, so a search without hits is not
    // mistaken for an empty account.
    in.listEmpty = !notes || notes->notes().isEmpty();
    // Pending recordings are searched with the same query as the notes; shown() has left their
    // notes out of the other list.
    if (m_host && m_host->deps().uploads)
        in.local = LocalRecordings::filter(m_host->deps().uploads->pending(), m_query);
    in.columns = NotesGrid::columnsFor(m_width);
    in.now = m_host ? m_host->deps().clock->now() : QDateTime::currentDateTimeUtc();
    // Set before the inputs, because views may ask for cards during the signals of setInputs(),
    // and the card dates are made from this time.
    m_grid->context.now = in.now;
    m_grid->setInputs(std::move(in));
}

void NotesPageModel::setWidth(qreal width)
{
    if (qFuzzyCompare(m_width, width))
        return;
    // Cards depend on the number of columns, not on the exact width. From 600 to 700 there are 2
    // columns before and after, so nothing is rebuilt; at 902 a third one fits.
    const int before = NotesGrid::columnsFor(m_width);
    m_width = width;
    emit widthChanged();
    if (NotesGrid::columnsFor(width) != before)
        rebuildGrid();
}

void NotesPageModel::setQuery(const QString &query)
{
    if (m_query == query)
        return;
    m_query = query;
    // Rebuilt before the signals, so that the query and the rows agree when they are read.
    rebuildGrid();
    emit queryChanged();
    emit stateChanged();
}

bool NotesPageModel::searching() const
{
    return NotesGrid::searching(m_query);
}

QList<NoteSummary> NotesPageModel::shown() const
{
    NotesStore *notes = store();
    if (!notes)
        return {};
    QList<NoteSummary> found = notes->search(m_query);
    // A note whose recording is still pending stands in the box of local recordings. Taking it out
    // here keeps it from appearing a second time as a card.
    const QSet<QString> pending = m_host && m_host->deps().uploads ? m_host->deps().uploads->pendingNoteIDs()
                                                                   : QSet<QString>();
    if (pending.isEmpty())
        return found;
    found.removeIf([&pending](const NoteSummary &n) { return pending.contains(n.id); });
    return found;
}

std::optional<NoteSummary> NotesPageModel::opened() const
{
    // An id the store has no summary for gives none as well, so an open id does not promise an
    // opened note.
    if (!m_openID || !store())
        return std::nullopt;
    return store()->summary(*m_openID);
}

QVariantMap NotesPageModel::openedMap() const
{
    const std::optional<NoteSummary> note = opened();
    if (!note)
        return {};
    // The title is dimmed when the note has none of its own and displayTitle() supplies the words.
    return {{QStringLiteral("id"), note->id},
            {QStringLiteral("title"), note->displayTitle()},
            {QStringLiteral("titleDim"), !note->title.has_value()},
            {QStringLiteral("meta"), note->meta(store()->origins())}};
}

bool NotesPageModel::readOnly() const
{
    if (!m_openID || !store())
        return false;
    // Once the detail is loaded its access decides: anything but "owner" is read-only, and a
    // detail without an access value counts as the user's own. Until then the store's set of
    // foreign notes answers.
    if (const std::optional<NoteDetail> d = store()->detail(*m_openID))
        return d->access && *d->access != QStringLiteral("owner");
    return store()->foreign().contains(*m_openID);
}

QString NotesPageModel::backLabelFor(std::optional<Page> page)
{
    return page ? Pages::rawValue(*page) : QStringLiteral("All notes");
}

QString NotesPageModel::backLabel() const
{
    return backLabelFor(m_returnTo);
}

void NotesPageModel::setTab(const QString &tab)
{
    if (m_tab == tab)
        return;
    m_tab = tab;
    emit stateChanged();
}

// The setters made from this signal only on a real change. Apart from m_findOpen, the flags feed
// the key rules below, so stateChanged also tells the view to read those again.
#define VELTO_FLAG_SETTER(name, member)                                                                                \
    void NotesPageModel::name(bool on)                                                                                 \
    {                                                                                                                  \
        if (member == on)                                                                                              \
            return;                                                                                                    \
        member = on;                                                                                                   \
        emit stateChanged();                                                                                           \
    }
VELTO_FLAG_SETTER(setRenaming, m_renaming)
VELTO_FLAG_SETTER(setFindOpen, m_findOpen)
VELTO_FLAG_SETTER(setDialogOpen, m_dialogOpen)
VELTO_FLAG_SETTER(setSearchFocus, m_searchFocus)
VELTO_FLAG_SETTER(setFindFocus, m_findFocus)
#undef VELTO_FLAG_SETTER

void NotesPageModel::setFind(const QString &text)
{
    if (m_find == text)
        return;
    m_find = text;
    emit stateChanged();
}

QString NotesPageModel::webHost() const
{
    // A page without a host yet still names the default web app.
    return NoteText::webHost(m_host ? m_host->deps().webBase : Backend::BaseUrls().web);
}

QString NotesPageModel::loadError() const
{
    return store() ? store()->error() : QString();
}

QString NotesPageModel::deleteTitle() const
{
    if (!m_pendingDelete)
        return {};
    return QStringLiteral("Delete \"%1\"?").arg(m_pendingDelete->displayTitle());
}

QString NotesPageModel::deleteText() const
{
    return QStringLiteral("It goes from this computer, %1 and your phone, audio included. This cannot be undone.")
        .arg(webHost());
}

// ---- keys ----

bool NotesPageModel::keyBack() const
{
    // True during a rename as well; backKey() makes that check itself and leaves the note open.
    return noteOpen() && !m_dialogOpen;
}

bool NotesPageModel::keyMove() const
{
    // The arrow and letter keys belong to a text field while one of these has the focus, so
    // stepping between notes waits.
    const bool noteBox = m_host && m_host->deps().ask && m_host->deps().ask->noteBoxFocused();
    return noteOpen() && !m_dialogOpen && !m_renaming && !m_findFocus && !noteBox;
}

bool NotesPageModel::keyNote() const
{
    return noteOpen() && !m_dialogOpen;
}

bool NotesPageModel::keyRename() const
{
    // A note shared by someone else can be read and copied, but neither renamed nor deleted:
    // keyDelete() builds on this rule.
    return keyNote() && !readOnly();
}

bool NotesPageModel::keyDelete() const
{
    // Ctrl+Backspace deletes words in a text field: the page leaves it there.
    const bool noteBox = m_host && m_host->deps().ask && m_host->deps().ask->noteBoxFocused();
    return keyRename() && !m_searchFocus && !m_findFocus && !m_renaming && !noteBox;
}

bool NotesPageModel::keySpace() const
{
    // Needs a note in the player rather than an open one, so playing and pausing also work from
    // the list.
    if (!m_host || !m_host->deps().player || m_host->deps().player->noteId().isEmpty())
        return false;
    // In a text field the key has to type a space.
    const bool noteBox = m_host->deps().ask && m_host->deps().ask->noteBoxFocused();
    return !m_searchFocus && !m_findFocus && !m_renaming && !noteBox && !m_dialogOpen;
}

NotesPageModel::FindResult NotesPageModel::findAction()
{
    // From the list, finding means the search box. In an open transcript it means the find bar,
    // and elsewhere in a note it closes the note and goes to the search box.
    if (!noteOpen()) {
        setSearchFocus(true);
        // setSearchFocus() is silent when the flag is already true. The counter changes on each
        // request, so the view is told to focus the box again even then.
        ++m_searchFocusRequest;
        emit searchFocusRequestChanged();
        return FindResult::focusSearch;
    }
    if (m_tab == QStringLiteral("Transcript") && store()) {
        const std::optional<NoteDetail> d = store()->detail(*m_openID);
        // The find bar needs turns to look through. A transcript that is not loaded, or has none,
        // falls through to the search box below.
        if (d && d->transcriptJson.value && d->transcriptJson.value->utterances
            && !d->transcriptJson.value->utterances->isEmpty()) {
            setFindOpen(true);
            setFindFocus(true);
            return FindResult::openFind;
        }
    }
    back();
    setSearchFocus(true);
    ++m_searchFocusRequest;
    emit searchFocusRequestChanged();
    return FindResult::backToSearch;
}

void NotesPageModel::findKey()
{
    findAction();
}

void NotesPageModel::backKey()
{
    if (!keyBack() || m_renaming)
        return;
    back();
}

void NotesPageModel::move(int step)
{
    // Steps through the notes as shown, so a search narrows where the keys can go.
    const QList<NoteSummary> list = shown();
    if (list.isEmpty() || !m_openID)
        return;
    qsizetype at = -1;
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list.at(i).id == *m_openID) {
            at = i;
            break;
        }
    // An open note that the search has filtered out has no neighbours to step to, and a rename or
    // a pending delete must not lose its note.
    if (at < 0 || m_renaming || m_pendingDelete)
        return;
    // The ends do not wrap. On the last of 5 notes, index 4, a step of 1 is clamped back to 4, and
    // setOpenID() ignores the unchanged id.
    const qsizetype next = std::clamp<qsizetype>(at + step, 0, list.size() - 1);
    setOpenID(list.at(next).id);
}

void NotesPageModel::toggleTab()
{
    if (!keyNote())
        return;
    // Any tab other than "Notes" leads back to "Notes".
    setTab(m_tab == QStringLiteral("Notes") ? QStringLiteral("Transcript") : QStringLiteral("Notes"));
}

void NotesPageModel::copyOpened()
{
    if (const std::optional<NoteSummary> note = opened(); note && keyNote())
        copyNotes(note->id);
}

void NotesPageModel::openWebOfOpened()
{
    if (const std::optional<NoteSummary> note = opened(); note && keyNote() && m_host && m_host->deps().opener)
        m_host->deps().opener->open(NoteText::webURL(note->id, m_host->deps().webBase));
}

void NotesPageModel::renameKey()
{
    if (keyRename())
        setRenaming(true);
}

void NotesPageModel::deleteKey()
{
    if (!keyDelete() || m_renaming)
        return;
    // This just asks: the note is removed when confirmDelete() is called.
    m_pendingDelete = opened();
    emit stateChanged();
}

void NotesPageModel::spaceKey()
{
    // keySpace() has made sure of the host and the player, so both are used directly.
    if (keySpace())
        m_host->deps().player->togglePlay();
}

// ---- opening and closing ----

void NotesPageModel::setOpenID(std::optional<QString> id)
{
    // The open id is written nowhere else. Opening the note that is already open stops here and
    // leaves its rename and find state alone.
    if (m_openID == id)
        return;
    m_openID = std::move(id);
    emit openChanged();
    followOpen();
}

void NotesPageModel::followOpen()
{
    // Also called by appear(), because disappear() has cleared the navigation's open note and
    // dropped the load of the detail.
    if (m_host && m_host->deps().navigation)
        m_host->deps().navigation->setOpenNoteID(m_openID);
    // Rename and find belong to the note that was open. The fields are set directly, so one signal
    // covers all three.
    m_renaming = false;
    m_findOpen = false;
    m_find.clear();
    emit stateChanged();
    // The load for the previous note is let go before another starts, and stays gone when no note
    // is open.
    m_detail = {};
    if (m_openID && store()) {
        QPointer<NotesStore> notes(store());
        const QString id = *m_openID;
        m_detail = start([notes, id](CancelToken token) -> QCoro::Task<> {
            if (notes && !token.isCancelled())
                co_await notes->loadDetail(id, false);
        });
    }
}

void NotesPageModel::show(const QString &id)
{
    setOpenID(id);
}

void NotesPageModel::back()
{
    // Kept in a local, since it is cleared before the signals go out and is still needed at the
    // end. The page changes last, once the navigation has been told that no note is open.
    const std::optional<Page> to = m_returnTo;
    m_returnTo.reset();
    setOpenID(std::nullopt);
    emit stateChanged();
    if (to && m_host && m_host->deps().navigation)
        m_host->deps().navigation->setPage(*to);
}

void NotesPageModel::rename(const QString &id)
{
    // A rename starts from the list, so going back leads there and not to a page chosen earlier.
    m_returnTo.reset();
    show(id);
    // Has to follow show(), because opening a note resets the rename flag.
    setRenaming(true);
}

void NotesPageModel::clearSearch()
{
    setQuery(QString());
    setSearchFocus(false);
}

void NotesPageModel::retryLoad()
{
    // Not held in m_refresh, so leaving the page does not drop this refresh.
    if (NotesStore *notes = store())
        spawn(notes->refresh());
}

void NotesPageModel::appear()
{
    // Set first, since signals sent during the steps below may lead to code that asks whether the
    // page is on screen.
    m_shown = true;
    startRefresh();
    followOpen();
    // Comes after followOpen(), so a requested note replaces the one left open from before.
    takeRequest();
    restartLine();
}

void NotesPageModel::startRefresh()
{
    if (NotesStore *notes = store()) {
        QPointer<NotesStore> guard(notes);
        m_refresh = start([guard](CancelToken token) -> QCoro::Task<> {
            if (guard && !token.isCancelled())
                co_await guard->refresh();
        });
    }
}

void NotesPageModel::refetchIfEmptied()
{
    const NotesStore *notes = store();
    // The test for an error keeps this from looping: a failed load also ends with nothing loaded
    // and nothing loading, and would otherwise start the next one at once. After a failure
    // retryLoad() is the way on.
    if (m_shown && notes && !notes->loaded() && !notes->loading() && notes->error().isEmpty())
        startRefresh();
}

void NotesPageModel::disappear()
{
    // The open id is kept, so the page comes back with the same note. Only the navigation is told
    // that none is open.
    m_shown = false;
    m_refresh = {};
    m_detail = {};
    m_line = {};
    if (m_host && m_host->deps().navigation)
        m_host->deps().navigation->setOpenNoteID(std::nullopt);
}

void NotesPageModel::takeRequest()
{
    if (!m_host || !m_host->deps().navigation)
        return;
    if (const std::optional<NoteRequest> request = m_host->deps().navigation->noteRequest())
        open(*request);
}

void NotesPageModel::open(const NoteRequest &request)
{
    // Taken out before anything else, so the request is not handled twice and posting it again
    // later counts as a change. The host is not checked, because takeRequest() has done so.
    if (Navigation *navigation = m_host->deps().navigation)
        navigation->setNoteRequest(std::nullopt);
    NotesStore *notes = store();
    if (!notes)
        return;
    if (const std::optional<NoteSummary> note = notes->summary(request.id)) {
        // With a search left in place the note might not be among those shown, and move() would
        // not find it.
        setQuery(QString());
        // Set before the note opens, so the back label is right when the view first reads it.
        m_returnTo = request.returnTo;
        show(note->id);
        emit stateChanged();
        // A start of 0 is a request to play from the beginning; no start at all opens the note
        // silently.
        if (request.startMs)
            spawn(playAt(*note, *request.startMs));
        return;
    }
    // The note may be newer than the list, so the list is fetched and the request put back if the
    // note turns up.
    spawn(refreshThenRepost(request));
}

QCoro::Task<> NotesPageModel::refreshThenRepost(NoteRequest request)
{
    QPointer<NotesPageHost> host(m_host);
    QPointer<NotesStore> notes(store());
    // Joins a refresh already under way, so the list looked at below is the
    // one that refresh brought.
    co_await notes->refresh();
    if (!host || !notes)
        co_return;
    // Posted again only when the note is now listed. Putting back a request for an unknown note
    // would refresh and repost without end.
    for (const NoteSummary &n : notes->notes())
        if (n.id == request.id) {
            if (Navigation *navigation = host->deps().navigation)
                navigation->setNoteRequest(request);
            co_return;
        }
}

// Takes the note by value, since the coroutine goes on after the caller's local copy is gone.
QCoro::Task<> NotesPageModel::playAt(NoteSummary note, qint64 startMs)
{
    QPointer<NotesPageHost> host(m_host);
    QPointer<NotesStore> notes(store());
    const std::optional<QUrl> url = co_await notes->audioURL(note.id);
    // Without an address nothing plays, and what the player holds stays as it is.
    if (!host || !notes || !url || !host->deps().player)
        co_return;
    const QString title = note.displayTitle() + QString::fromUtf8(" \u00B7 ") + label(note.platform(notes->origins()));
    host->deps().player->play(note.id, title, *url, startMs, note.durationMs);
}

// ---- copy and delete ----

void NotesPageModel::copyNotes(const QString &id)
{
    NotesStore *notes = store();
    if (!notes)
        return;
    if (const std::optional<NoteSummary> note = notes->summary(id))
        spawn(copy(*note));
}

QCoro::Task<> NotesPageModel::copy(NoteSummary note)
{
    QPointer<NotesPageHost> host(m_host);
    QPointer<NotesStore> notes(store());
    if (!notes)
        co_return;
    // Joins a load under way, so a copy right after opening waits for it.
    co_await notes->loadDetail(note.id, false);
    if (!host || !notes)
        co_return;
    // Still missing when the load brought nothing; the clipboard then keeps its old content and no
    // notice appears.
    const std::optional<NoteDetail> detail = notes->detail(note.id);
    if (!detail)
        co_return;
    const QString text = NoteText::notes(*detail, notes->speakers().value(note.id));
    if (host->deps().clipboard)
        host->deps().clipboard->setPlainText(text);
    // The notice comes back through noticeChanged to restartLine(), which shows it for a limited
    // time.
    notes->setNotice(QString::fromLatin1("Copied the notes"));
}

void NotesPageModel::askDelete(const QString &id)
{
    if (!store())
        return;
    // An id the store does not know leaves nothing pending, so no question is asked.
    m_pendingDelete = store()->summary(id);
    emit stateChanged();
}

void NotesPageModel::cancelDelete()
{
    if (!m_pendingDelete)
        return;
    m_pendingDelete.reset();
    emit stateChanged();
}

void NotesPageModel::confirmDelete()
{
    // Copied out of the member on purpose: the call takes a reference and resets m_pendingDelete
    // first, which would destroy the note it is still reading.
    if (const std::optional<NoteSummary> note = m_pendingDelete)
        confirmDelete(*note);
}

void NotesPageModel::confirmDeleteOf(const QString &id)
{
    // Deletes without the pending step, for a caller that has already asked.
    if (id.isEmpty() || !store())
        return;
    if (const std::optional<NoteSummary> note = store()->summary(id))
        confirmDelete(*note);
}

void NotesPageModel::confirmDelete(const NoteSummary &note)
{
    m_pendingDelete.reset();
    emit stateChanged();
    // The player lets go of the note before its recording is removed.
    if (m_host && m_host->deps().player && m_host->deps().player->holds(note.id))
        m_host->deps().player->close();
    // Closes the note before the deletion starts and, if it was opened from another page, returns
    // there.
    if (m_openID == note.id)
        back();
    spawn(deletion(note));
}

QCoro::Task<> NotesPageModel::deletion(NoteSummary note)
{
    QPointer<NotesPageHost> host(m_host);
    QPointer<NotesStore> notes(store());
    if (!notes)
        co_return;
    // When the service refuses or cannot be reached, the recording on this computer stays.
    const bool deleted = co_await notes->remove(note.id);
    // The confirmation said "audio included": the recording on this
    // computer goes once the service has let the note go.
    if (deleted && host)
        host->removeLocalRecording(note.id);
}

// ---- menus ----

QVariantList NotesPageModel::menu(const QString &id)
{
    auto entry = [](const QString &key, const QString &title) {
        return QVariantMap{{QStringLiteral("key"), key}, {QStringLiteral("title"), title}};
    };
    // The keys are the ones menuAction() branches on, so the two change together; the separator
    // has no branch there.
    QVariantList out{entry(QStringLiteral("rename"), QStringLiteral("Rename")),
                     entry(QStringLiteral("copy"), QStringLiteral("Copy notes"))};
    // Offered only when a folder for the note is found on this computer.
    if (m_host && m_host->folderOf(id))
        out << entry(QStringLiteral("reveal"), QStringLiteral("Show recording in Files"));
    out << entry(QStringLiteral("web"), QStringLiteral("Open on ") + webHost());
    out << entry(QStringLiteral("separator"), QString());
    out << entry(QStringLiteral("delete"), QStringLiteral("Delete"));
    return out;
}

void NotesPageModel::menuAction(const QString &id, const QString &key)
{
    if (!m_host || !store())
        return;
    const NotesPageHost::Deps &d = m_host->deps();
    // A key without a branch does nothing.
    if (key == QStringLiteral("rename")) {
        rename(id);
    } else if (key == QStringLiteral("copy")) {
        copyNotes(id);
    } else if (key == QStringLiteral("reveal")) {
        if (const std::optional<QString> folder = m_host->folderOf(id))
            m_host->reveal(*folder);
    } else if (key == QStringLiteral("web")) {
        if (d.opener)
            d.opener->open(NoteText::webURL(id, d.webBase));
    } else if (key == QStringLiteral("delete")) {
        // Only raises the question; the note goes when the answer comes.
        askDelete(id);
    } else if (key == QStringLiteral("open")) {
        // Opened from the list, so back leads to the list.
        m_returnTo.reset();
        show(id);
    }
}

void NotesPageModel::revealRecording(const QString &recordingId)
{
    // The id is used as the name of a folder directly under the recordings root. An empty id, "."
    // or ".." or one with a slash, such as "a/b", would name some other place and is ignored.
    if (!m_host || !m_host->deps().reveal || recordingId.isEmpty() || recordingId.contains(u'/')
        || recordingId == QStringLiteral(".") || recordingId == QStringLiteral(".."))
        return;
    m_host->reveal(QDir(m_host->deps().recordingsRoot).filePath(recordingId));
}

void NotesPageModel::retryUpload(const QString &recordingId)
{
    if (m_host && m_host->deps().uploads)
        m_host->deps().uploads->retry(recordingId);
}

// ---- error line ----

QString NotesPageModel::lineText() const
{
    NotesStore *notes = store();
    if (!notes)
        return {};
    // An error hides a notice that is set at the same time.
    if (notes->lastError())
        return *notes->lastError();
    return notes->notice().value_or(QString());
}

bool NotesPageModel::lineIsError() const
{
    return store() && store()->lastError().has_value();
}

void NotesPageModel::dismissError()
{
    if (NotesStore *notes = store())
        notes->setLastError(std::nullopt);
}

void NotesPageModel::restartLine()
{
    emit lineChanged();
    const QString key = lineText();
    // The same text with its wait still running keeps that wait, so repeated signals do not
    // prolong it. After disappear() the wait is gone, and a message left over gets a new one when
    // the page returns.
    if (key == m_lineKey && m_line.isSet())
        return;
    m_lineKey = key;
    // A new message cancels the running wait without clearing anything, so
    // it gets its own full wait.
    m_line = {};
    // With nothing to show there is nothing to clear later, and without a host there is no clock
    // to wait on.
    if (key.isEmpty() || !m_host)
        return;
    const auto wait = lineIsError() ? errorWait : noticeWait;
    QPointer<NotesPageModel> self(this);
    m_line = start([self, wait](CancelToken token) -> QCoro::Task<> {
        if (self)
            co_await self->waitLine(wait, token);
    });
}

QCoro::Task<> NotesPageModel::waitLine(std::chrono::milliseconds wait, CancelToken token)
{
    QPointer<NotesPageModel> self(this);
    Platform::Clock *clock = m_host->deps().clock;
    co_await clock->sleep(wait, token);
    // A cancelled wait may resume here too. It must not clear anything, because the line may
    // already show a newer message.
    if (!self || token.isCancelled() || !self->store())
        co_return;
    // Clearing the error can lead straight back into restartLine(), which replaces this wait. The
    // store pointer is therefore taken beforehand and the token is not looked at again, so the
    // notice is cleared as well.
    NotesStore *notes = self->store();
    notes->setLastError(std::nullopt);
    notes->setNotice(std::nullopt);
}

} // namespace Velto

#include "moc_NotesPage.cpp"
