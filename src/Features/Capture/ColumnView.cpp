/*
 * Presents one recording to the capture column: ColumnView reads a CaptureStore and TurnRows is
 * the list model of its turns. Both setHost and setCaptureObject lead to setCapture, which drops
 * the old store's connections and wires the new one's. Most store signals are only passed on as
 * changed, and the getters then read the store afresh. A change of turns instead runs syncRows and
 * then updateLiveText, in that order, because the live text is built from the rows. User actions
 * go the other way, to the store or its handle, and do nothing while no store is set.
 */
#include "Features/Capture/ColumnView.h"

#include "Features/Capture/Caret.h"

#include "Core/Async/Tasks.h"
#include "Features/Capture/CaptureStore.h"
#include "Features/Capture/EndOffset.h"
#include "Features/Capture/HandleController.h"
#include "Features/Capture/HandleView.h"
#include "Features/Capture/LiveWords.h"
#include "Features/Capture/RecordingFiles.h"

#include <QtCore/QSet>

#include <algorithm>

namespace Velto {

// Rows ----------------------------------------------------------------------

int TurnRows::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is itself a row and has no children.
    return parent.isValid() ? 0 : int(m_turns.size());
}

QVariant TurnRows::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_turns.size())
        return {};
    const Turn &t = m_turns.at(index.row());
    // Only the other side's turns show the name they carry; the user's speech and notes get fixed
    // labels, whatever t.name holds.
    switch (role) {
    case NameRole:
        return t.who == Turn::Who::you    ? QStringLiteral("You")
               : t.who == Turn::Who::mine ? QStringLiteral("You wrote")
                                          : t.name;
    case TimeRole: return RecordingFiles::clock(t.atMs);
    case TextRole: return t.text;
    case MineRole: return t.who == Turn::Who::mine;
    case YouRole: return t.who == Turn::Who::you;
    default: return {};
    }
}

QHash<int, QByteArray> TurnRows::roleNames() const
{
    return {{NameRole, "name"}, {TimeRole, "time"}, {TextRole, "text"}, {MineRole, "mine"}, {YouRole, "you"}};
}

// Worked case: rows A, B, C become A, X, B2, C, where B2 has B's id but new text. head and tail
// are both 1, so only X and B2 are looked at. Nothing is removed, X is inserted at row 1, and B,
// now at row 2, is updated in place. row ends at 3, which is the 4 rows less the tail of 1.
void TurnRows::sync(QList<Turn> turns)
{
    // Most syncs add turns at the end or grow the newest turn of a side,
    // which may lie above the other side's newest; a side's turn may also
    // fall between the other's. The rows alike at both ends stay; between
    // them rows are matched by id: ones gone are removed, new ones inserted
    // where they fall and changed ones updated one by one, so the view
    // lays out only what changed. Only turns that swapped places reset it.
    const qsizetype oldCount = m_turns.size();
    const qsizetype newCount = turns.size();
    qsizetype head = 0;
    while (head < oldCount && head < newCount && m_turns.at(head) == turns.at(head))
        ++head;
    // The tail stops where the head ended in either list, so no row is counted in both. When turns
    // are only appended, the head takes all old rows and the tail is 0.
    qsizetype tail = 0;
    while (tail < oldCount - head && tail < newCount - head
           && m_turns.at(oldCount - 1 - tail) == turns.at(newCount - 1 - tail))
        ++tail;
    const qsizetype newEnd = newCount - tail;
    // The lists are equal, so no model signal is sent and the view does no work.
    if (head == oldCount && head == newCount)
        return;

    QSet<QString> wanted;
    for (qsizetype j = head; j < newEnd; ++j)
        wanted.insert(turns.at(j).id);
    if (wanted.size() != newEnd - head) {
        reset(std::move(turns)); // ids that repeat can't be matched
        return;
    }
    // Rows whose turns went, in runs from the end so the rows above keep
    // their numbers.
    for (qsizetype r = oldCount - tail - 1; r >= head; --r) {
        if (wanted.contains(m_turns.at(r).id))
            continue;
        // Widens the gap upwards to the longest run of rows that went, so that neighbours leave in
        // one removal. Both ends given to beginRemoveRows are inclusive.
        qsizetype first = r;
        while (first > head && !wanted.contains(m_turns.at(first - 1).id))
            --first;
        beginRemoveRows({}, int(first), int(r));
        m_turns.remove(first, r - first + 1);
        endRemoveRows();
        // The loop's own decrement then moves on to the row just above the removed run.
        r = first;
    }
    // What lies between head and tail now has an id in both lists, still in the old order. The
    // pass below relies on that: a kept id met anywhere but at row means the order changed.
    QSet<QString> kept;
    const qsizetype keptEnd = m_turns.size() - tail;
    for (qsizetype r = head; r < keptEnd; ++r)
        kept.insert(m_turns.at(r).id);

    qsizetype row = head;
    for (qsizetype j = head; j < newEnd;) {
        // `row` is the next kept row: new ones go in above it.
        if (row < m_turns.size() - tail && m_turns.at(row).id == turns.at(j).id) {
            if (!(m_turns.at(row) == turns.at(j))) {
                m_turns[row] = turns.at(j);
                emit dataChanged(index(int(row)), index(int(row)));
            }
            ++row;
            ++j;
            continue;
        }
        // This turn has a row, but not the next one. With A, B becoming B, A, the first new turn
        // is B while row 0 holds A, and no insert or update can express that.
        if (kept.contains(turns.at(j).id)) {
            reset(std::move(turns));
            return;
        }
        // Takes all new turns up to the next kept one as a single insert. Three of them at row 5
        // are announced as rows 5 to 7.
        qsizetype last = j;
        while (last < newEnd && !kept.contains(turns.at(last).id))
            ++last;
        beginInsertRows({}, int(row), int(row + last - j - 1));
        // Makes room with blank turns and fills them before endInsertRows, so the view never reads
        // a blank one.
        m_turns.insert(row, last - j, Turn{});
        std::copy(turns.cbegin() + j, turns.cbegin() + last, m_turns.begin() + row);
        endInsertRows();
        row += last - j;
        j = last;
    }
    // Kept rows are left over when an id repeats among the old rows. Two old rows with id A and
    // one changed new A leave row at 1 with 2 rows present.
    if (row != m_turns.size() - tail) {
        reset(std::move(turns));
        return;
    }
    // The same turns now; the store's copy shares its data.
    m_turns = std::move(turns);
}

// The view drops its whole layout here, so this is the fallback for cases that sync cannot express
// row by row.
void TurnRows::reset(QList<Turn> turns)
{
    beginResetModel();
    m_turns = std::move(turns);
    endResetModel();
}

// Column --------------------------------------------------------------------

ColumnView::Pieces ColumnView::pieces(const Input &in)
{
    Pieces p;
    p.levels = !in.dim;
    p.stopEnabled = !in.stopping;
    p.pauseLabel = in.paused ? QStringLiteral("Resume") : QStringLiteral("Pause");
    p.callEnded = in.callEnded.has_value();
    // An empty optional never equals a value, so without a call-ended notice this is false.
    p.keep = in.callEnded == CaptureStore_CallEndedKind::savingIn;
    p.otherSide = in.othersNotice && !in.dim;
    p.allow = p.otherSide && in.grantDenied;
    p.warning = in.warning;
    p.staticDot = in.paused;
    p.backdrop = in.dim ? 0.35 : 0.55;
    p.opacity = in.dim ? 0.55 : 1;
    return p;
}

ColumnView::ColumnView(QObject *parent) : QObject(parent), m_rows(this)
{
    updateLiveText();
}

void ColumnView::setSystemAudio(GrantReader grant, Opener open)
{
    m_grant = std::move(grant);
    m_open = std::move(open);
    refreshGrant();
    emit changed();
}

HandleView *ColumnView::host() const
{
    return m_host.data();
}

void ColumnView::setHost(HandleView *view)
{
    if (m_host == view)
        return;
    m_host = view;
    // The grant reader goes in before the store, because setCapture reads the grant again. A null
    // view detaches the store but leaves the last reader and opener in place.
    if (view)
        setSystemAudio(view->grantReader(), view->grantOpener());
    setCapture(view ? view->capture() : nullptr);
    emit hostChanged();
}

QObject *ColumnView::captureObject() const
{
    return m_capture.data();
}

void ColumnView::setCaptureObject(QObject *capture)
{
    // An object of another type casts to null, which detaches the current store.
    setCapture(qobject_cast<CaptureStore *>(capture));
}

void ColumnView::setCapture(CaptureStore *capture)
{
    if (m_capture == capture)
        return;
    // Without this the old store would go on refreshing a column that now shows another recording.
    for (const auto &link : std::as_const(m_links))
        disconnect(link);
    m_links.clear();
    m_capture = capture;
    if (capture) {
        for (auto signal : {&CaptureStore::stateChanged, &CaptureStore::elapsedMsChanged, &CaptureStore::levelsChanged,
                            &CaptureStore::titleChanged, &CaptureStore::warningChanged, &CaptureStore::callEndedChanged,
                            &CaptureStore::tapRunningChanged, &CaptureStore::dimChanged})
            m_links.append(connect(capture, signal, this, &ColumnView::changed));
        // The grant is read before changed goes out, so that listeners see the notice and the
        // grant state together.
        m_links.append(connect(capture, &CaptureStore::othersNoticeChanged, this, [this] {
            refreshGrant();
            emit changed();
        }));
        m_links.append(connect(capture, &CaptureStore::turnsChanged, this, [this] {
            syncRows();
            updateLiveText();
        }));
        // Words in progress are not rows yet, so a partial updates the live text without a sync of
        // the list.
        for (LiveWords *words : {capture->words(), capture->othersWords()}) {
            m_links.append(connect(words, &LiveWords::partialChanged, this, [this] {
                emit wordsChanged();
                updateLiveText();
            }));
            m_links.append(connect(words, &LiveWords::stateChanged, this, &ColumnView::wordsChanged));
        }
    }
    refreshGrant();
    syncRows();
    // The first text is not a change: a new column starts at the end anyway.
    m_liveText.clear();
    updateLiveText();
    emit captureChanged();
    emit changed();
    emit wordsChanged();
}

void ColumnView::refreshGrant()
{
    // The grant lives in the user defaults, which nobody observes; the
    // notice about the other side is what changes when it matters.
    m_denied = m_grant && m_grant() == SystemAudioGrant::denied;
}

namespace {

// Equal times count as in order, as the comparison is strict.
bool byTime(const QList<Turn> &list)
{
    return std::is_sorted(list.cbegin(), list.cend(), [](const Turn &a, const Turn &b) { return a.atMs < b.atMs; });
}

// The store's merged list (both sides and the user's lines, stably by
// time) in one pass when each part is in time order already, as they are
// as they arrive: a long call would otherwise sort thousands of rows for
// every turn.
} // namespace

QList<Turn> TurnRows::merged(const QList<Turn> &you, const QList<Turn> &other, const QList<Turn> &typed)
{
    // The single pass compares only the front of each part, so one part out of order would spoil
    // the result; mergeTurns takes over then.
    if (!byTime(you) || !byTime(other) || !byTime(typed))
        return mergeTurns(you, other, typed);
    QList<Turn> all;
    all.reserve(you.size() + other.size() + typed.size());
    qsizetype i = 0, j = 0, k = 0;
    while (i < you.size() || j < other.size() || k < typed.size()) {
        // Ties keep the order of the parts: you, then the others, then typed.
        const Turn *pick = nullptr;
        qsizetype *from = nullptr;
        if (i < you.size()) {
            pick = &you[i];
            from = &i;
        }
        // Strictly earlier, so with you at 1000 and 4000, the others at 1000 and typed at 2000 the
        // result is you, other, typed, you.
        if (j < other.size() && (!pick || other[j].atMs < pick->atMs)) {
            pick = &other[j];
            from = &j;
        }
        if (k < typed.size() && (!pick || typed[k].atMs < pick->atMs)) {
            pick = &typed[k];
            from = &k;
        }
        // The loop condition leaves at least one part with turns, so pick is set here. Only the
        // part it came from moves on.
        all.append(*pick);
        ++*from;
    }
    return all;
}

void ColumnView::syncRows()
{
    if (!m_capture) {
        m_rows.sync({});
        return;
    }
    m_rows.sync(TurnRows::merged(m_capture->words()->turns(), m_capture->othersWords()->turns(), m_capture->typed()));
}

void ColumnView::updateLiveText()
{
    const auto &turns = m_rows.turns();
    const QString text = EndOffset::liveText(int(turns.size()), turns.isEmpty() ? nullptr : &turns.last(), ownPartial(),
                                             othersPartial());
    // Several signals can lead here for one change; an equal text must not scroll the list again.
    if (text == m_liveText)
        return;
    const bool first = m_liveText.isEmpty();
    m_liveText = text;
    emit liveTextChanged();
    // A reader who has scrolled away from the end is left there; endReported keeps m_following up
    // to date.
    if (!first && m_following)
        emit scrollToEnd();
}

bool ColumnView::paused() const
{
    return m_capture && m_capture->state() == CaptureStore::State::paused;
}

QString ColumnView::clockText() const
{
    // Built from whole seconds, so the text changes once a second although the length ticks
    // faster.
    return RecordingFiles::clock(m_capture ? qint64(m_capture->elapsedSeconds()) * 1000 : 0);
}

QString ColumnView::titleText() const
{
    if (paused())
        return QStringLiteral("Paused");
    return m_capture ? m_capture->title() : QString();
}

ColumnView::Input ColumnView::input() const
{
    Input in;
    if (!m_capture)
        return in;
    in.dim = m_capture->dim();
    in.paused = paused();
    in.stopping = m_capture->state() == CaptureStore::State::stopping;
    if (const auto ended = m_capture->callEnded())
        in.callEnded = ended->kind == CaptureStore::CallEnded::Kind::savingIn
                           ? CaptureStore_CallEndedKind::savingIn
                           : CaptureStore_CallEndedKind::stillRecording;
    // A notice holding an empty text counts as none, unlike the warning, which counts as soon as
    // it is set.
    in.othersNotice = !m_capture->othersNoticeText().isEmpty();
    in.warning = m_capture->warning().has_value();
    in.grantDenied = m_denied;
    return in;
}

QString ColumnView::pauseLabel() const
{
    return pieces(input()).pauseLabel;
}

bool ColumnView::stopEnabled() const
{
    // Off without a store or while stopping; the other states leave it on.
    return m_capture && pieces(input()).stopEnabled;
}

bool ColumnView::dim() const
{
    return m_capture && m_capture->dim();
}

bool ColumnView::showCallEnded() const
{
    return m_capture && m_capture->callEnded().has_value();
}

QString ColumnView::callEndedText() const
{
    return m_capture ? m_capture->callEndedLine() : QString();
}

bool ColumnView::showKeep() const
{
    return pieces(input()).keep;
}

bool ColumnView::showOtherSide() const
{
    return pieces(input()).otherSide;
}

QString ColumnView::othersNotice() const
{
    return m_capture ? m_capture->othersNoticeText() : QString();
}

bool ColumnView::showWarning() const
{
    return m_capture && m_capture->warning().has_value();
}

QString ColumnView::warningText() const
{
    return m_capture ? m_capture->warningText() : QString();
}

double ColumnView::levelYou() const
{
    // The meter reads 0 while paused, whatever level the store last held.
    return !m_capture || paused() ? 0 : m_capture->levelYou();
}

double ColumnView::levelOthers() const
{
    return !m_capture || paused() ? 0 : m_capture->levelOthers();
}

bool ColumnView::othersQuiet() const
{
    return !m_capture || !m_capture->tapRunning();
}

int ColumnView::beat() const
{
    // Whole tenths of a second: 1234 ms gives 12.
    return m_capture ? int(m_capture->elapsedMs() / 100) : 0;
}

double ColumnView::caretOpacity() const
{
    // At 1200 ms this is 0.6 and at 1700 ms 0.4. Without a store it is the value at 0 ms, which is
    // 1.
    return Caret::opacityAt(m_capture ? m_capture->elapsedMs() : 0);
}

QString ColumnView::statusText() const
{
    if (!m_capture)
        return {};
    // Only the user's own words are reported on; the other side's state never shows in this line.
    const auto state = m_capture->words()->state();
    switch (state.kind) {
    case LiveWords::State::Kind::off: return state.reason;
    case LiveWords::State::Kind::connecting: return QStringLiteral("Listening for your words.");
    default: return {};
    }
}

QString ColumnView::ownPartial() const
{
    return m_capture ? m_capture->words()->partial() : QString();
}

QString ColumnView::othersPartial() const
{
    return m_capture ? m_capture->othersWords()->partial() : QString();
}

void ColumnView::setViewport(double viewport)
{
    if (m_viewport == viewport)
        return;
    // Following is not worked out again here; the next endReported uses the new value.
    m_viewport = viewport;
    emit viewportChanged();
}

void ColumnView::endReported(double end)
{
    const bool following = EndOffset::following(end, m_viewport);
    if (following == m_following)
        return;
    m_following = following;
    emit followingChanged();
}

void ColumnView::togglePause()
{
    if (m_capture)
        m_capture->togglePause();
}

void ColumnView::stop()
{
    // A second press while stopping is dropped. The store's stop is a coroutine and this method
    // returns at once, so the task goes to spawn.
    if (m_capture && stopEnabled())
        spawn(m_capture->stop(CaptureStore::StopReason::you));
}

void ColumnView::fold()
{
    if (m_capture)
        m_capture->toggleUnfolded();
}

void ColumnView::keepRecording()
{
    if (m_capture)
        m_capture->keepRecording();
}

void ColumnView::allow()
{
    // Needs no store, only the opener from setSystemAudio. The grant is not read again here, so a
    // denied state stays until the next refreshGrant.
    if (m_open)
        m_open();
}

void ColumnView::submit(const QString &draft)
{
    if (m_capture)
        m_capture->addNote(draft);
}

void ColumnView::pointer(bool over)
{
    // A store may have no handle, so both are checked.
    if (m_capture && m_capture->handle())
        m_capture->handle()->pointer(over);
}

} // namespace Velto

#include "moc_ColumnView.cpp"
