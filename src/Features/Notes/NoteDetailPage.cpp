/*
 * Drives one opened note's page by reading the note from the host's stores on each request, so no
 * record is kept here to go stale. Signals from the notes store, the player, the Ask store and the
 * shapes store are linked when a host is set and dropped together when it changes. Most changes to
 * the note run through update(), which refreshes the transcript model, then the player state, then
 * the rows, and last tells the views. Changes to layout alone skip that path and just emit
 * changed(). Playback ticks also skip the row rebuild and reach single turn rows through
 * forwardTurns().
 */
#include "Features/Notes/NoteDetailPage.h"

#include "Backend/Backend.h"
#include "Core/Async/Tasks.h"
#include "Features/Ask/AskStore.h"
#include "Features/Notes/AudioPlayer.h"
#include "Features/Notes/NotePlayerBar.h"
#include "Features/Notes/NoteText.h"
#include "Features/Notes/TranscriptModel.h"
#include "Features/Notes/NotesPage.h"
#include "Features/Notes/NotesStore.h"
#include "Features/Notes/UndoOffer.h"
#include "Platform/Clipboard/Clipboard.h"

#include <algorithm>

#include <QtCore/QUuid>
#include <QtGui/QKeySequence>

namespace Velto {

using namespace NotePage;

// ---- page ----

NoteDetailPage::NoteDetailPage(QObject *parent)
    : QObject(parent), m_transcript(new TranscriptModel(this)),
      // The shell's Ask key, as this desktop writes it.
      m_askKey(QKeySequence(Qt::CTRL | Qt::Key_J).toString(QKeySequence::NativeText)), m_rows(new NotePageRows(this)),
      // The sheets first: their shape sheets follow each change before the
      // views read it.
      m_sheets(new NotePageSheets(this)), m_header(new NotePageHeader(this)), m_progress(new NotePageProgress(this))
{
    // Role changes in the transcript model reach the page's turn rows through this link, with no
    // rebuild of the list. It is not kept in m_links, so it outlives a change of host.
    connect(m_transcript, &QAbstractItemModel::dataChanged, this, &NoteDetailPage::forwardTurns);
    m_rows->rebuild();
}

// The release has to happen in this body: QObject's own destructor deletes the child parts later,
// when the page's members are already gone.
NoteDetailPage::~NoteDetailPage()
{
    // A page that goes away holds no dialog open for its host.
    m_sheets->release();
}

NotesStore *NoteDetailPage::store() const
{
    return m_host ? m_host->deps().notes : nullptr;
}

void NoteDetailPage::setHost(NotesPageHost *host)
{
    // Setting the same host again must not replace the player bar, which the views may be showing.
    if (m_host == host)
        return;
    m_host = host;
    // The player bar and the plays belong to the host's player and store.
    for (QObject *old : {static_cast<QObject *>(m_bar), static_cast<QObject *>(m_playback)})
        if (old)
            old->deleteLater();
    // deleteLater() keeps the old objects alive until control is back in the event loop; by then
    // playerBarChanged has told the views to read the new pointer.
    m_bar = nullptr;
    m_playback = nullptr;
    // Both the store and the player are needed. With either absent there is no bar, syncPlayer()
    // stops after the transcript, and play() does nothing.
    if (m_host && m_host->deps().notes && m_host->deps().player) {
        // The playback comes before the bar, which is built on a reference to it.
        m_playback = new NotePlayback(*m_host->deps().notes, *m_host->deps().player, this);
        m_bar = new NotePlayerBar(*m_host->deps().player, *m_playback, this);
    }
    m_transcript->setWebHost(webHost());
    // Links are in place before update() reads the stores, and the bar exists by then, so the same
    // update() fills in its note and length.
    connectHost();
    update();
    emit playerBarChanged();
}

void NoteDetailPage::connectHost()
{
    // Without this, stores of the previous host that are still alive would go on updating the
    // page.
    for (const auto &link : std::as_const(m_links))
        disconnect(link);
    m_links.clear();
    if (!m_host)
        return;
    if (NotesStore *notes = store()) {
        // The braced list deduces one type, so each signal in it must have the same signature; one
        // with other arguments needs its own connect().
        for (auto signal :
             {&NotesStore::detailsChanged, &NotesStore::notesChanged, &NotesStore::detailErrorsChanged,
              &NotesStore::foreignChanged, &NotesStore::resummarizingChanged, &NotesStore::speakersChanged})
            m_links << connect(notes, signal, this, &NoteDetailPage::update);
    }
    if (AudioPlayer *player = m_host->deps().player) {
        for (auto signal : {&AudioPlayer::positionMsChanged, &AudioPlayer::noteIdChanged, &AudioPlayer::playingChanged})
            m_links << connect(player, signal, this, [this] {
                // Views hear each signal at once, while the transcript sync is gathered. If a play
                // raises all three signals in one go, changed() goes out three times and
                // syncPlayer() runs once.
                emit changed();
                // One play changes the note, the position and the playing
                // flag in turn: the transcript hears them together, so the
                // turn a play lands on is followed.
                if (m_playerSyncQueued)
                    return;
                m_playerSyncQueued = true;
                // The queued call runs when the event loop is next reached. Having the page as its
                // context drops the call if the page is destroyed first.
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        // Cleared before the sync, so a player signal raised during it can queue
                        // another.
                        m_playerSyncQueued = false;
                        syncPlayer();
                    },
                    Qt::QueuedConnection);
            });
    }
    if (AskStore *ask = m_host->deps().ask)
        m_links << connect(ask, &AskStore::focusRequestChanged, this, &NoteDetailPage::onFocusRequest);
    connectNotesTab();
}

void NoteDetailPage::update()
{
    // The order matters: the transcript must hold this note's turns before a position is applied
    // to them, and changed() comes last so the views read settled state.
    syncTranscript();
    syncPlayer();
    m_rows->rebuild();
    emit changed();
}

void NoteDetailPage::setNoteId(const QString &id)
{
    if (m_noteId == id)
        return;
    m_noteId = id;
    update();
}

void NoteDetailPage::setWidth(qreal width)
{
    // qFuzzyCompare() scales its tolerance with the values, which leaves none at 0, the starting
    // width. Adding 1 to both sides avoids that.
    if (qFuzzyCompare(m_width + 1, width + 1))
        return;
    // Read before m_width is overwritten, because only crossing the threshold closes the floating
    // column. Resizing within the narrow range, or within the wide one, leaves m_askOpen alone.
    const bool wasNarrow = m_width < dockThreshold;
    m_width = width;
    // Widening past the threshold docks the column instead.
    if (wasNarrow && m_width >= dockThreshold)
        m_askOpen = false;
    emit changed();
}

void NoteDetailPage::setTab(const QString &tab)
{
    if (m_tab == tab)
        return;
    m_tab = tab;
    // transcriptShown() depends on the tab, so a switch needs the full update() and not just
    // changed().
    update();
}

void NoteDetailPage::setAskOpen(bool open)
{
    if (m_askOpen == open)
        return;
    m_askOpen = open;
    emit changed();
}

void NoteDetailPage::setWorkspaceName(const QString &name)
{
    if (m_workspaceName == name)
        return;
    m_workspaceName = name;
    emit changed();
}

void NoteDetailPage::setInWorkspace(bool in)
{
    if (m_inWorkspace == in)
        return;
    m_inWorkspace = in;
    emit changed();
}

void NoteDetailPage::setAskKey(const QString &key)
{
    if (m_askKey == key)
        return;
    m_askKey = key;
    emit changed();
}

// ---- derived ----

std::optional<NoteDetail> NoteDetailPage::detail() const
{
    NotesStore *notes = store();
    return notes && !m_noteId.isEmpty() ? notes->detail(m_noteId) : std::nullopt;
}

std::optional<NoteSummary> NoteDetailPage::summary() const
{
    NotesStore *notes = store();
    if (!notes || m_noteId.isEmpty())
        return std::nullopt;
    // The user's list is asked first; the foreign notes are a fallback for ids it does not hold.
    if (std::optional<NoteSummary> s = notes->summary(m_noteId))
        return s;
    const auto foreign = notes->foreign();
    if (foreign.contains(m_noteId))
        return foreign.value(m_noteId);
    return std::nullopt;
}

NoteStatus NoteDetailPage::status() const
{
    const std::optional<NoteDetail> d = detail();
    const std::optional<NoteSummary> s = summary();
    // A missing detail is passed as no value and a missing list record as an empty string, so
    // statusFrom() can tell which source spoke.
    return statusFrom(d ? std::optional<QString>(d->status) : std::nullopt, s ? s->status : QString());
}

bool NoteDetailPage::readOnly() const
{
    // A loaded detail decides alone: any access other than "owner" is read-only, and a detail
    // without an access value is not. Until it loads, being among the foreign notes decides.
    if (const std::optional<NoteDetail> d = detail())
        return d->access && *d->access != QStringLiteral("owner");
    NotesStore *notes = store();
    return notes && notes->foreign().contains(m_noteId);
}

Content NoteDetailPage::content() const
{
    return contentFor(detail().has_value(), status(), !loadError().isEmpty());
}

QString NoteDetailPage::loadError() const
{
    NotesStore *notes = store();
    return notes ? notes->detailErrors().value(m_noteId) : QString();
}

std::optional<qint64> NoteDetailPage::currentMs() const
{
    AudioPlayer *player = m_host ? m_host->deps().player : nullptr;
    // The player is shared between notes, so its position counts only while it holds this note's
    // id.
    if (!player || m_noteId.isEmpty() || player->noteId() != m_noteId)
        return std::nullopt;
    return player->positionMs();
}

QVariant NoteDetailPage::currentMsValue() const
{
    const auto ms = currentMs();
    // The test is for presence, not for zero: position 0 gives a valid 0.0, while no position
    // gives an invalid QVariant, which QML sees as undefined.
    return ms ? QVariant(double(*ms)) : QVariant();
}

QString NoteDetailPage::webHost() const
{
    return NoteText::webHost(m_host ? m_host->deps().webBase : Backend::BaseUrls().web);
}

bool NoteDetailPage::localAudioShown() const
{
    const NotesStore *notes = store();
    return notes && content() == Content::loadError && notes->hasLocalAudio(m_noteId);
}

bool NoteDetailPage::hasAudio() const
{
    const std::optional<NoteDetail> d = detail();
    return d && d->audioKey && !d->audioKey->isEmpty();
}

int NoteDetailPage::turnCount() const
{
    const std::optional<NoteDetail> d = detail();
    return d && d->transcript() ? int(d->transcript()->turns().size()) : 0;
}

int NoteDetailPage::actionItemCount() const
{
    const std::optional<NoteDetail> d = detail();
    return d ? int(d->actionItemList().size()) : 0;
}

int NoteDetailPage::doneActionItemCount() const
{
    const std::optional<NoteDetail> d = detail();
    if (!d)
        return 0;
    // Held in a local so that begin() and end() come from the same list.
    const QList<ActionItem> items = d->actionItemList();
    return int(std::count_if(items.begin(), items.end(), [](const ActionItem &item) { return item.isDone(); }));
}

bool NoteDetailPage::hasVideo() const
{
    const std::optional<NoteDetail> d = detail();
    return d && d->hasVideo.value_or(false);
}

QString NoteDetailPage::activeSummaryId() const
{
    const std::optional<NoteDetail> d = detail();
    return d && d->activeSummary.value ? d->activeSummary.value->id : QString();
}

void NoteDetailPage::play(qint64 ms)
{
    // A note with neither a list record nor a foreign one is not played, even if its detail is
    // loaded.
    if (m_playback && !m_noteId.isEmpty() && summary())
        m_playback->play(m_noteId, ms);
}

// ---- layout ----

void NoteDetailPage::requestAskFocus()
{
    // A new id makes each request differ from the last, even when the box is asked for twice in a
    // row. With an Ask store the request returns through onFocusRequest(); without one the views
    // are told directly.
    if (m_host && m_host->deps().ask)
        m_host->deps().ask->setFocusRequest(QUuid::createUuid());
    else
        emit askFocusRequested();
}

void NoteDetailPage::onFocusRequest()
{
    AskStore *ask = m_host ? m_host->deps().ask : nullptr;
    // A null request means nothing is being asked for, so it moves no focus.
    if (!ask || ask->focusRequest().isNull())
        return;
    // The floating column is opened before the signal goes out, so the box is showing when the
    // views try to focus it.
    if (focusOpensFloating(m_width, status(), readOnly()))
        setAskOpen(true);
    emit askFocusRequested();
}

void NoteDetailPage::setAskBoxFocused(bool focused)
{
    if (m_host && m_host->deps().ask)
        m_host->deps().ask->setNoteBoxFocused(focused);
}

void NoteDetailPage::askBarClicked()
{
    setAskOpen(true);
    requestAskFocus();
}

void NoteDetailPage::escape()
{
    setAskOpen(false);
}

void NoteDetailPage::leave()
{
    setAskBoxFocused(false);
    m_sheets->release();
}

void NoteDetailPage::openNoteAt(const QString &id, const QVariant &startMs)
{
    if (!m_host || !m_host->deps().navigation)
        return;
    NoteRequest request;
    request.id = id;
    // An undefined or null start from QML leaves startMs unset, while 0 is kept as a real
    // position.
    if (startMs.isValid() && !startMs.isNull())
        request.startMs = startMs.toLongLong();
    m_host->deps().navigation->setNoteRequest(request);
}

// ---- the transcript tab, the player bar, find, key hints, export ----

void NoteDetailPage::syncTranscript()
{
    // The model keeps its find position while the store hands it new
    // copies of the same words.
    const std::optional<NoteDetail> d = detail();
    NotesStore *notes = store();
    // With no detail loaded an empty note is set, so the previous note's turns do not stay in the
    // model.
    m_transcript->setNote(d.value_or(NoteDetail{}), notes ? notes->speakers().value(m_noteId) : QList<NoteSpeaker>{});
}

void NoteDetailPage::syncPlayer()
{
    AudioPlayer *player = m_host ? m_host->deps().player : nullptr;
    const std::optional<qint64> at = currentMs();
    // Playing first: the turn the first tick reaches is followed.
    m_transcript->setPlaying(at.has_value() && player && player->playing());
    m_transcript->setCurrentMs(at);
    if (!m_bar)
        return;
    m_bar->setNoteId(m_noteId);
    // The list record's length first, else the detail's.
    std::optional<qint64> length;
    // With 90000 in the list record and 91000 in the detail, the bar gets 90000; with neither it
    // gets -1, meaning the length is unknown.
    if (const std::optional<NoteSummary> s = summary())
        length = s->durationMs;
    if (!length)
        if (const std::optional<NoteDetail> d = detail())
            length = d->durationMs;
    m_bar->setDurationMs(length.value_or(-1));
}

void NoteDetailPage::forwardTurns(const QModelIndex &from, const QModelIndex &to, const QList<int> &roles)
{
    // Turn rows follow each other, so the turns' span is one span of rows.
    const int first = m_rows->rowOfTurn(from.row());
    const int last = m_rows->rowOfTurn(to.row());
    // A negative row or a reversed span cannot be signalled as a change, so nothing is sent.
    if (first < 0 || last < first)
        return;
    // An empty role list means "every role" in Qt, which is why clearing it refreshes the whole
    // row. The unqualified NowRole and MarkedRole are this page's own, numbered apart from the
    // model's: those two alone map one to one, but NowRole with some third role ends up empty.
    QList<int> mapped;
    for (int role : roles) {
        if (role == TranscriptModel::NowRole)
            mapped << NowRole;
        else if (role == TranscriptModel::MarkedRole)
            mapped << MarkedRole;
        else {
            mapped.clear(); // any other role: the whole row
            break;
        }
    }
    emit m_rows->dataChanged(m_rows->index(first), m_rows->index(last), mapped);
}

void NoteDetailPage::setFindOpen(bool open)
{
    if (m_findOpen == open)
        return;
    m_findOpen = open;
    update();
    emit findStateChanged();
}

QString NoteDetailPage::find() const
{
    return m_transcript->find();
}

void NoteDetailPage::setFind(const QString &find)
{
    if (m_transcript->find() == find)
        return;
    // The query lives in the transcript model and the page keeps no copy, so find() and the model
    // cannot disagree.
    m_transcript->setFind(find);
    emit findStateChanged();
}

void NoteDetailPage::closeFind()
{
    // In this order: the bar, the query, then the view drops the focus.
    setFindOpen(false);
    setFind(QString());
}

QString NoteDetailPage::askPrompt()
{
    return askAvailable() ? QStringLiteral("Ask about this note")
                          : QStringLiteral("Asking about a note is not available yet");
}

bool NoteDetailPage::exportMarkdown()
{
    // Taken as a copy before the dialog opens, so store changes made while it is up do not alter
    // what is written.
    const std::optional<NoteDetail> d = detail();
    QPointer<NotesStore> notes = store();
    Platform::SaveDialog *dialog = m_host ? m_host->deps().saveDialog : nullptr;
    if (!d || !notes || !dialog)
        return false;
    // The dialog is modal and runs the event loop: the store is checked
    // again once it answers.
    if (!NoteText::exportMarkdown(*d, notes->speakers().value(m_noteId), *dialog) || !notes)
        return false;
    notes->setNotice(QStringLiteral("Saved the note as Markdown"));
    return true;
}

// ---- the notes tab ----

void NoteDetailPage::connectNotesTab()
{
    m_actionItems->setStore(store());
    // Passed as a function because access can change after this point, for instance when the
    // detail loads.
    m_actionItems->setReadOnly([this] { return readOnly(); });
    if (!m_host)
        return;
    if (NotesStore *notes = store())
        m_links << connect(notes, &NotesStore::attendeesChanged, this, &NoteDetailPage::update);
    if (ShapesStore *shapes = m_host->deps().shapes)
        m_links << connect(shapes, &ShapesStore::streamsChanged, this, &NoteDetailPage::update);
}

QObject *NoteDetailPage::noteClock()
{
    Platform::Clock *clock = m_host ? m_host->deps().clock : nullptr;
    // The wrapper is made on first read and kept until the host's clock is a different object.
    // m_noteClockOf is only compared, never called through.
    if (clock != m_noteClockOf) {
        delete m_noteClock;
        m_noteClockOf = clock;
        m_noteClock = clock ? new NoteClock(*clock, this) : nullptr;
    }
    return m_noteClock;
}

QObject *NoteDetailPage::shapesObject() const
{
    return m_host ? m_host->deps().shapes : nullptr;
}

std::optional<ShapesStore::Stream> NoteDetailPage::shapeStream() const
{
    ShapesStore *shapes = m_host ? m_host->deps().shapes : nullptr;
    return shapes && !m_noteId.isEmpty() ? shapes->stream(m_noteId) : std::nullopt;
}

QList<NotesBody::Item> NoteDetailPage::notesTabItems()
{
    // Set before the early return, so the action items follow the open note even while its detail
    // is still loading.
    m_actionItems->setNoteId(m_noteId);
    const std::optional<NoteDetail> d = detail();
    NotesStore *notes = store();
    if (!d || !notes)
        return {};
    NotesBody::Input in;
    in.note = *d;
    in.stream = shapeStream();
    in.speakers = notes->speakers().value(m_noteId);
    in.attendees = notes->attendees().value(m_noteId);
    in.resummarizing = notes->resummarizing().contains(m_noteId);
    // m_host needs no check here: a store was found above, and store() gives one only through a
    // host.
    in.hasFolder = m_host->folderOf(m_noteId).has_value();
    return NotesBody::items(in);
}

void NoteDetailPage::notesTabAction(const QString &key)
{
    NotesStore *notes = store();
    // The work is started and not waited for; the page follows it through the store's
    // resummarizingChanged signal. Keys other than these two do nothing.
    if (key == QStringLiteral("retry") && notes)
        spawn(notes->resummarize(m_noteId));
    else if (key == QStringLiteral("reveal"))
        m_header->menuAction(QStringLiteral("reveal"));
}

void NoteDetailPage::copySummary()
{
    // Only a saved summary with its Markdown offers the copy; the text
    // copied is that Markdown, never one rebuilt from the sections.
    const std::optional<NoteDetail> d = detail();
    // The checks run left to right, and activeSummary.value is read only after isShaped() has
    // accepted the detail, so keep this order.
    if (!d || shapeStream() || !NotesBody::isShaped(*d, false) || !d->activeSummary.value->markdown)
        return;
    if (Platform::Clipboard *clipboard = m_host ? m_host->deps().clipboard : nullptr)
        clipboard->setPlainText(*d->activeSummary.value->markdown);
    summaryCopied();
}

void NoteDetailPage::summaryCopied()
{
    if (NotesStore *notes = store())
        notes->setNotice(QStringLiteral("Copied the summary"));
}

} // namespace Velto

#include "moc_NoteDetailPage.cpp"
