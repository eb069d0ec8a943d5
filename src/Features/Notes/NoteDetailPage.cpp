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
#include "Models/DateLabels.h"
#include "Platform/Clipboard/Clipboard.h"
#include "Platform/FileReveal/FileReveal.h"
#include "Platform/UrlOpener.h"

#include <QtCore/QDateTime>
#include <QtCore/QUuid>
#include <QtGui/QKeySequence>

namespace Velto {

using namespace NotePage;

// ---- rows ----

NotePageRows::NotePageRows(NoteDetailPage *page) : QAbstractListModel(page), m_page(page) {}

int NotePageRows::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant NotePageRows::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows.at(index.row());
    if (role == KindRole)
        return row.kind;
    if (role == TurnRole)
        return row.turn;
    if (role == BodyRole)
        return row.body;
    if (role == LeadRole)
        return row.lead;
    if (row.turn < 0)
        return {};
    // A turn row shows what the transcript model says of its turn.
    const TranscriptModel *transcript = m_page->transcript();
    const QModelIndex turn = transcript->index(row.turn);
    switch (role) {
    case NameRole: return transcript->data(turn, TranscriptModel::NameRole);
    case WordsRole: return transcript->data(turn, TranscriptModel::TextRole);
    case HasStartRole: return transcript->data(turn, TranscriptModel::HasStartRole);
    case StartMsRole: return transcript->data(turn, TranscriptModel::StartMsRole).toDouble();
    case StartTextRole: return transcript->data(turn, TranscriptModel::StartTextRole);
    case NoteDetailPage::NowRole: return transcript->data(turn, TranscriptModel::NowRole);
    case NoteDetailPage::MarkedRole: return transcript->data(turn, TranscriptModel::MarkedRole);
    case NoteDetailPage::TipRole: return transcript->data(turn, TranscriptModel::TooltipRole);
    case NoteDetailPage::IsYouRole: return transcript->data(turn, TranscriptModel::IsYouRole);
    default: return {};
    }
}

QHash<int, QByteArray> NotePageRows::roleNames() const
{
    return {{KindRole, "kind"},   {TurnRole, "turn"},       {NameRole, "name"},         {WordsRole, "words"},
            {StartMsRole, "startMs"}, {StartTextRole, "startText"}, {HasStartRole, "hasStart"},
            {NoteDetailPage::NowRole, "now"}, {NoteDetailPage::MarkedRole, "marked"}, {NoteDetailPage::TipRole, "tip"},
            {NoteDetailPage::IsYouRole, "isYou"}, {BodyRole, "body"}, {LeadRole, "lead"}};
}

void NotePageRows::rebuild()
{
    QList<Row> rows{{QStringLiteral("header")}};
    switch (m_page->content()) {
    case Content::ready:
        if (m_page->hasAudio())
            rows << Row{QStringLiteral("player")};
        if (m_page->tabsShown())
            rows << Row{QStringLiteral("tabs")};
        if (m_page->transcriptShown()) {
            // The find bar's place, the turns, the foot.
            if (m_page->findOpen())
                rows << Row{QStringLiteral("find")};
            for (int i = 0; i < m_page->turnCount(); ++i)
                rows << Row{QStringLiteral("turn"), i};
            rows << Row{QStringLiteral("transcriptFoot")};
        } else {
            // The notes tab: one row per item, so it scrolls with the page.
            for (const NotesBody::Item &item : m_page->notesTabItems())
                rows << Row{item.kind, -1, item.data};
        }
        break;
    default:
        rows << Row{QStringLiteral("state")};
        break;
    }
    // The tabs and the tab's content keep their distance from the player
    // bar (or the header when there is none).
    if (m_page->content() == Content::ready) {
        const qsizetype first = m_page->hasAudio() ? 2 : 1;
        if (first < rows.size())
            rows[first].lead = stackLead;
    }
    // A row is the same row while its kind and turn stay; rows both lists
    // share at the start and at the end stay, so the view keeps its place
    // (and a notes-tab row its hover and undo state) when rows come or go
    // between them (the find bar's row, a tab's items).
    const auto same = [](const Row &a, const Row &b) { return a.kind == b.kind && a.turn == b.turn; };
    const qsizetype shared = std::min(rows.size(), m_rows.size());
    qsizetype head = 0;
    while (head < shared && same(rows.at(head), m_rows.at(head)))
        ++head;
    qsizetype tail = 0;
    while (tail < shared - head && same(rows.at(rows.size() - 1 - tail), m_rows.at(m_rows.size() - 1 - tail)))
        ++tail;
    if (const qsizetype gone = m_rows.size() - head - tail; gone > 0) {
        beginRemoveRows({}, int(head), int(head + gone - 1));
        m_rows.remove(head, gone);
        endRemoveRows();
    }
    if (const qsizetype added = rows.size() - head - tail; added > 0) {
        beginInsertRows({}, int(head), int(head + added - 1));
        for (qsizetype i = 0; i < added; ++i)
            m_rows.insert(head + i, rows.at(head + i));
        endInsertRows();
    }
    // What the kept rows show may have changed with the stores: a notes-tab
    // row is told only when its item changed; runs of rows go out as one
    // signal (a long transcript is one run).
    const QList<Row> old = std::exchange(m_rows, rows);
    // (Rows just inserted already hold their new item, so they compare equal.)
    const auto told = [&](qsizetype i) {
        return m_rows.at(i).turn >= 0 || m_rows.at(i).body.isEmpty() || m_rows.at(i).body != old.at(i).body
            || m_rows.at(i).lead != old.at(i).lead;
    };
    for (qsizetype i = 0; i < m_rows.size();) {
        if (!told(i)) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end + 1 < m_rows.size() && told(end + 1))
            ++end;
        emit dataChanged(index(int(i)), index(int(end)));
        i = end + 1;
    }
}

QStringList NotePageRows::kinds() const
{
    QStringList out;
    for (const Row &row : m_rows)
        out << row.kind;
    return out;
}

int NotePageRows::leadOf(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).lead : 0;
}

int NotePageRows::rowOfTurn(int turn) const
{
    // Turn rows follow each other in turn order: the first one places the
    // rest (a find that marks every turn asks for each of them).
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).turn < 0)
            continue;
        const qsizetype row = i + qsizetype(turn) - m_rows.at(i).turn;
        if (row >= i && row < m_rows.size() && m_rows.at(row).turn == turn)
            return int(row);
        break;
    }
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i).turn == turn)
            return i;
    return -1;
}

// ---- page ----

NoteDetailPage::NoteDetailPage(QObject *parent)
    : QObject(parent),
      m_transcript(new TranscriptModel(this)),
      // The shell's Ask key, as this desktop writes it.
      m_askKey(QKeySequence(Qt::CTRL | Qt::Key_J).toString(QKeySequence::NativeText)),
      m_rows(new NotePageRows(this))
{
    connect(m_transcript, &QAbstractItemModel::dataChanged, this, &NoteDetailPage::forwardTurns);
    connect(this, &NoteDetailPage::changed, this, &NoteDetailPage::syncShapeSheets);
    m_rows->rebuild();
}

NoteDetailPage::~NoteDetailPage()
{
    // A page that goes away holds no dialog open for its host.
    if (m_dialogOpen) {
        m_dialogOpen = false;
        emit dialogOpenChanged();
    }
}

NotesStore *NoteDetailPage::store() const
{
    return m_host ? m_host->deps().notes : nullptr;
}

void NoteDetailPage::setHost(NotesPageHost *host)
{
    if (m_host == host)
        return;
    m_host = host;
    // The player bar and the plays belong to the host's player and store.
    for (QObject *old : {static_cast<QObject *>(m_bar), static_cast<QObject *>(m_playback)})
        if (old)
            old->deleteLater();
    m_bar = nullptr;
    m_playback = nullptr;
    if (m_host && m_host->deps().notes && m_host->deps().player) {
        m_playback = new NotePlayback(*m_host->deps().notes, *m_host->deps().player, this);
        m_bar = new NotePlayerBar(*m_host->deps().player, *m_playback, this);
    }
    m_transcript->setWebHost(webHost());
    connectHost();
    update();
    emit playerBarChanged();
}

void NoteDetailPage::connectHost()
{
    for (const auto &link : std::as_const(m_links))
        disconnect(link);
    m_links.clear();
    if (!m_host)
        return;
    if (NotesStore *notes = store()) {
        for (auto signal : {&NotesStore::detailsChanged, &NotesStore::notesChanged, &NotesStore::detailErrorsChanged,
                            &NotesStore::foreignChanged, &NotesStore::resummarizingChanged,
                            &NotesStore::speakersChanged})
            m_links << connect(notes, signal, this, &NoteDetailPage::update);
    }
    if (AudioPlayer *player = m_host->deps().player) {
        for (auto signal : {&AudioPlayer::positionMsChanged, &AudioPlayer::noteIdChanged, &AudioPlayer::playingChanged})
            m_links << connect(player, signal, this, [this] {
                emit changed();
                // One play changes the note, the position and the playing
                // flag in turn: the transcript hears them together, so the
                // turn a play lands on is followed.
                if (m_playerSyncQueued)
                    return;
                m_playerSyncQueued = true;
                QMetaObject::invokeMethod(
                    this,
                    [this] {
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
    if (qFuzzyCompare(m_width + 1, width + 1))
        return;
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
    update();
}

void NoteDetailPage::setRenaming(bool on)
{
    if (m_renaming == on)
        return;
    m_renaming = on;
    if (on) {
        m_draftTitle = title();
        emit titleFocusRequested();
    }
    emit changed();
}

void NoteDetailPage::setDraftTitle(const QString &text)
{
    if (m_draftTitle == text)
        return;
    m_draftTitle = text;
    emit changed();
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
    return statusFrom(d ? std::optional<QString>(d->status) : std::nullopt, s ? s->status : QString());
}

bool NoteDetailPage::readOnly() const
{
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

QString NoteDetailPage::title() const
{
    const std::optional<NoteSummary> s = summary();
    if (s)
        return s->displayTitle();
    if (const std::optional<NoteDetail> d = detail())
        return d->displayTitle();
    return QString();
}

QStringList NoteDetailPage::metaItems() const
{
    QStringList items;
    const std::optional<NoteSummary> s = summary();
    if (!s)
        return items;
    const NotePlatform platform = s->platform(store() ? store()->origins() : LocalOrigins{});
    if (platform != NotePlatform::mic)
        items << label(platform);
    if (auto d = durationItem(s->durationMs))
        items << *d;
    if (auto sp = speakerItem(s->speakerCount))
        items << *sp;
    if (const std::optional<NoteDetail> d = detail())
        if (auto language = d->languageLabel())
            items << *language;
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(s->createdAt);
    items << DateLabels::dayLabel(at) + QLatin1Char(' ') + DateLabels::clockLabel(at);
    return items;
}

QString NoteDetailPage::readOnlyLabel() const
{
    const std::optional<NoteDetail> d = detail();
    return d ? d->readOnlyLabel().value_or(QString()) : QString();
}

bool NoteDetailPage::toolbarShown() const
{
    return readOnlyLabel().isEmpty() && !readOnly();
}

bool NoteDetailPage::badgeShown() const
{
    const std::optional<NoteDetail> d = detail();
    return m_inWorkspace && !readOnly() && d && d->workspaceVisible.has_value();
}

bool NoteDetailPage::badgeVisible() const
{
    const std::optional<NoteDetail> d = detail();
    return d && d->workspaceVisible.value_or(false);
}

QVariantList NoteDetailPage::badgeMenu() const
{
    const bool visible = badgeVisible();
    return {QVariantMap{{QStringLiteral("title"), QStringLiteral("Personal: only you. Workspace admins have zero access.")},
                        {QStringLiteral("symbol"), QStringLiteral("lock")},
                        {QStringLiteral("checked"), !visible},
                        {QStringLiteral("value"), false}},
            QVariantMap{{QStringLiteral("title"),
                         m_workspaceName + QStringLiteral(": admins can open this note, transcript included.")},
                        {QStringLiteral("symbol"), QStringLiteral("person.2")},
                        {QStringLiteral("checked"), visible},
                        {QStringLiteral("value"), true}}};
}

std::optional<qint64> NoteDetailPage::currentMs() const
{
    AudioPlayer *player = m_host ? m_host->deps().player : nullptr;
    if (!player || m_noteId.isEmpty() || player->noteId() != m_noteId)
        return std::nullopt;
    return player->positionMs();
}

QVariant NoteDetailPage::currentMsValue() const
{
    const auto ms = currentMs();
    return ms ? QVariant(double(*ms)) : QVariant();
}

QString NoteDetailPage::activeShapeRef() const
{
    if (const auto stream = shapeStream())
        return stream->shape.ref;
    if (const std::optional<NoteDetail> d = detail(); d && d->activeSummary.value)
        return d->activeSummary.value->shape.ref;
    return QStringLiteral("brief");
}

QString NoteDetailPage::activeShapeName() const
{
    if (const auto stream = shapeStream())
        return stream->shape.name;
    if (const std::optional<NoteDetail> d = detail(); d && d->activeSummary.value)
        return d->activeSummary.value->shape.name;
    return QStringLiteral("Brief");
}

QList<Item> NoteDetailPage::toolList() const
{
    const std::optional<NoteDetail> d = detail();
    const std::optional<QString> shape = d && d->canReshape() ? std::optional<QString>(activeShapeName()) : std::nullopt;
    return toolbarTools(shape, status() == NoteStatus::ready, namedActions());
}

QList<Item> NoteDetailPage::menuList() const
{
    const std::optional<NoteDetail> d = detail();
    MenuInput in;
    in.status = status();
    in.readOnly = readOnly();
    in.hasDetail = d.has_value();
    in.canReshape = d && d->canReshape();
    in.hasTurns = turnCount() > 0;
    in.hasFolder = m_host && !m_noteId.isEmpty() && m_host->folderOf(m_noteId).has_value();
    in.webHost = webHost();
    in.askKey = m_askKey;
    return moreMenu(in);
}

QVariantList NoteDetailPage::tools() const
{
    QVariantList out;
    for (const Item &item : toolList())
        out << item.toMap();
    return out;
}

QVariantList NoteDetailPage::menu() const
{
    QVariantList out;
    for (const Item &item : menuList())
        out << item.toMap();
    return out;
}

QString NoteDetailPage::webHost() const
{
    return NoteText::webHost(m_host ? m_host->deps().webBase : Backend::BaseUrls().web);
}

QString NoteDetailPage::moreTip() const
{
    return QStringLiteral("Rename, email, export, copy, open on ") + webHost() + QStringLiteral(", delete");
}

FailedState NoteDetailPage::failed() const
{
    const std::optional<NoteDetail> d = detail();
    if (!d)
        return {};
    return failedState(d->failureReason, d->audioKey && !d->audioKey->isEmpty(), webHost());
}

QVariantList NoteDetailPage::failedButtons() const
{
    QVariantList out;
    for (const FailedButton &b : failed().buttons)
        out << QVariantMap{{QStringLiteral("key"), b.key}, {QStringLiteral("title"), b.title},
                           {QStringLiteral("ghost"), b.ghost}};
    return out;
}

bool NoteDetailPage::retrying() const
{
    NotesStore *notes = store();
    return notes && notes->resummarizing().contains(m_noteId);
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

// ---- header ----

void NoteDetailPage::titleClicked()
{
    if (!readOnly())
        setRenaming(true);
}

void NoteDetailPage::commitRename()
{
    const std::optional<QString> target = renameTarget(m_draftTitle, title());
    setRenaming(false);
    if (target && store())
        spawn(store()->rename(m_noteId, *target));
}

void NoteDetailPage::cancelRename()
{
    setRenaming(false);
}

void NoteDetailPage::changeVisibility(bool visible)
{
    if (visible == badgeVisible() || !store())
        return;
    if (!visible) {
        spawn(store()->setWorkspaceVisible(m_noteId, false));
        return;
    }
    m_confirm = Confirm{QStringLiteral("Make this a workspace note?"),
                        QStringLiteral("Workspace admins will be able to open this note, transcript included. It "
                                       "belongs to the workspace and stays if you leave."),
                        QStringLiteral("Make visible"), ++m_confirmSerial};
    emit changed();
    syncDialogOpen();
}

QVariantMap NoteDetailPage::confirmation() const
{
    if (!m_confirm)
        return {};
    return {{QStringLiteral("title"), m_confirm->title},
            {QStringLiteral("line"), m_confirm->line},
            {QStringLiteral("confirm"), m_confirm->confirm}};
}

void NoteDetailPage::acceptConfirm()
{
    // The confirmation goes first (the dialog may already have closed it),
    // then its request starts.
    if (m_confirm) {
        m_confirm.reset();
        emit changed();
        syncDialogOpen();
    }
    if (store())
        spawn(store()->setWorkspaceVisible(m_noteId, true));
}

void NoteDetailPage::cancelConfirm()
{
    if (!m_confirm)
        return;
    m_confirm.reset();
    emit changed();
    syncDialogOpen();
}

void NoteDetailPage::syncDialogOpen()
{
    const bool open = !m_sheet.isEmpty() || m_confirm.has_value();
    if (m_dialogOpen == open)
        return;
    m_dialogOpen = open;
    emit dialogOpenChanged();
}

// ---- dialogs ----

void NoteDetailPage::open(const QString &sheet)
{
    static const QStringList sheets{QStringLiteral("share"), QStringLiteral("send"),   QStringLiteral("jira"),
                                    QStringLiteral("email"), QStringLiteral("shapes"), QStringLiteral("versions")};
    if (!sheets.contains(sheet))
        return;
    // Opening a dialog closes the floating Ask column first.
    m_askOpen = false;
    if (sheet == QStringLiteral("share") && m_sheet != sheet)
        openShare();
    if ((sheet == QStringLiteral("shapes") || sheet == QStringLiteral("versions")) && m_sheet != sheet)
        openShapeSheet(sheet);
    if (m_sheet == QStringLiteral("send") && sheet != m_sheet && m_sendPanel)
        m_sendPanel->disappear();
    if ((sheet == QStringLiteral("send") || sheet == QStringLiteral("jira") || sheet == QStringLiteral("email"))
        && m_sheet != sheet)
        openSending(sheet);
    m_sheet = sheet;
    emit changed();
    syncDialogOpen();
}

void NoteDetailPage::closeSheet()
{
    if (m_sheet.isEmpty())
        return;
    if (m_sheet == QStringLiteral("share") && m_share)
        m_share->disappear();
    if (m_sheet == QStringLiteral("send") && m_sendPanel)
        m_sendPanel->disappear();
    m_sheet.clear();
    emit changed();
    syncDialogOpen();
}

void NoteDetailPage::sendChoseJira()
{
    if (m_sheet == QStringLiteral("send"))
        open(QStringLiteral("jira"));
}

void NoteDetailPage::shapesChoseVersions()
{
    if (m_sheet == QStringLiteral("shapes"))
        open(QStringLiteral("versions"));
}

void NoteDetailPage::jiraSent(int count)
{
    if (store())
        store()->setNotice(jiraNotice(count));
}

void NoteDetailPage::emailSent(int count)
{
    if (store())
        store()->setNotice(emailNotice(count));
}

void NoteDetailPage::openIntegrations()
{
    if (!m_host)
        return;
    const auto &deps = m_host->deps();
    if (deps.setPage && (!deps.page || deps.page() != Page::integrations))
        deps.setPage(Page::integrations);
}

// ---- toolbar, menu, failed ----

void NoteDetailPage::menuAction(const QString &key)
{
    const std::optional<NoteDetail> d = detail();
    NotesStore *notes = store();
    if (key == QStringLiteral("ask")) {
        if (m_width < dockThreshold)
            setAskOpen(true);
        requestAskFocus();
    } else if (key == QStringLiteral("rename")) {
        setRenaming(true);
    } else if (key == QStringLiteral("email") || key == QStringLiteral("versions") || key == QStringLiteral("share")
               || key == QStringLiteral("send") || key == QStringLiteral("shapes")) {
        open(key);
    } else if (key == QStringLiteral("copyNotes")) {
        if (d)
            emit copyAsked();
    } else if (key == QStringLiteral("copyTranscript")) {
        if (d && notes && m_host->deps().clipboard) {
            m_host->deps().clipboard->setPlainText(NoteText::transcript(*d, notes->speakers().value(m_noteId)));
            notes->setNotice(QStringLiteral("Copied the transcript"));
        }
    } else if (key == QStringLiteral("reveal")) {
        if (m_host)
            if (const auto folder = m_host->folderOf(m_noteId))
                m_host->reveal(*folder);
    } else if (key == QStringLiteral("web")) {
        if (m_host && m_host->deps().opener)
            m_host->deps().opener->open(NoteText::webURL(m_noteId, m_host->deps().webBase));
    } else if (key == QStringLiteral("export")) {
        exportMarkdown();
    } else if (key == QStringLiteral("delete")) {
        emit deleteAsked();
    }
}

void NoteDetailPage::failedAction(const QString &key)
{
    if (key == QStringLiteral("play"))
        play(0);
    else if (key == QStringLiteral("retry") && store())
        spawn(store()->resummarize(m_noteId));
    else
        menuAction(key);
}

void NoteDetailPage::retryLoad()
{
    if (store())
        spawn(store()->loadDetail(m_noteId, true));
}

void NoteDetailPage::play(qint64 ms)
{
    if (m_playback && !m_noteId.isEmpty() && summary())
        m_playback->play(m_noteId, ms);
}

// ---- layout ----

void NoteDetailPage::requestAskFocus()
{
    if (m_host && m_host->deps().ask)
        m_host->deps().ask->setFocusRequest(QUuid::createUuid());
    else
        emit askFocusRequested();
}

void NoteDetailPage::onFocusRequest()
{
    AskStore *ask = m_host ? m_host->deps().ask : nullptr;
    if (!ask || ask->focusRequest().isNull())
        return;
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
    if (m_dialogOpen) {
        m_dialogOpen = false;
        emit dialogOpenChanged();
    }
}

void NoteDetailPage::openNoteAt(const QString &id, const QVariant &startMs)
{
    if (!m_host || !m_host->deps().setRequest)
        return;
    NoteOpenRequest request;
    request.id = id;
    if (startMs.isValid() && !startMs.isNull())
        request.startMs = startMs.toLongLong();
    m_host->deps().setRequest(request);
}

// ---- the transcript tab, the player bar, find, key hints, export ----

QObject *NoteDetailPage::transcriptObject() const
{
    return m_transcript;
}

QObject *NoteDetailPage::playerBarObject() const
{
    return m_bar;
}

void NoteDetailPage::syncTranscript()
{
    // The model keeps its find position while the store hands it new
    // copies of the same words.
    const std::optional<NoteDetail> d = detail();
    NotesStore *notes = store();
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
    if (first < 0 || last < first)
        return;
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
    m_transcript->setFind(find);
    emit findStateChanged();
}

void NoteDetailPage::closeFind()
{
    // In this order: the bar, the query, then the view drops the focus.
    setFindOpen(false);
    setFind(QString());
}

QString NoteDetailPage::backTip() const
{
    return QStringLiteral("Back (") + QKeySequence(Qt::ALT | Qt::Key_Left).toString(QKeySequence::NativeText)
        + u')';
}

QString NoteDetailPage::renameTip() const
{
    if (readOnly())
        return {};
    return QStringLiteral("Click to rename (") + QKeySequence(Qt::CTRL | Qt::Key_R).toString(QKeySequence::NativeText)
        + u')';
}

QString NoteDetailPage::askPrompt()
{
    return askAvailable() ? QStringLiteral("Ask about this note")
                          : QStringLiteral("Asking about a note is not available yet");
}

QString NoteDetailPage::closeTip() const
{
    return QStringLiteral("Close (") + QKeySequence(Qt::Key_Escape).toString(QKeySequence::NativeText) + u')';
}

bool NoteDetailPage::exportMarkdown()
{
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
    in.hasFolder = m_host->folderOf(m_noteId).has_value();
    return NotesBody::items(in);
}

void NoteDetailPage::notesTabAction(const QString &key)
{
    NotesStore *notes = store();
    if (key == QStringLiteral("retry") && notes)
        spawn(notes->resummarize(m_noteId));
    else if (key == QStringLiteral("reveal"))
        menuAction(QStringLiteral("reveal"));
}

void NoteDetailPage::copySummary()
{
    // Only a saved summary with its Markdown offers the copy; the text
    // copied is that Markdown, never one rebuilt from the sections.
    const std::optional<NoteDetail> d = detail();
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

// ---- sharing ----

void NoteDetailPage::openShare()
{
    if (m_share)
        m_share->deleteLater();
    if (!m_host) {
        emit shareChanged();
        return;
    }
    const NotesPageHost::Deps &deps = m_host->deps();
    const QUrl &web = deps.webBase;
    // A new model on a fresh client for every dialog; the dialog's work
    // keeps it alive after the dialog has gone.
    auto model = NoteShareModel::create(m_noteId, deps.api ? deps.api() : APIClient(), web, deps.clock);
    m_share = new NoteShareDialogState(std::move(model), hasVideo(), deps.me ? deps.me() : std::nullopt,
                                       {deps.clipboard, deps.clock}, this);
    m_share->appear();
    emit shareChanged();
}

// ---- sending ----

void NoteDetailPage::closeOwn(const QString &sheet, int serial)
{
    if (m_sheet == sheet && m_sheetSerial == serial)
        closeSheet();
}

void NoteDetailPage::openSending(const QString &sheet)
{
    const int serial = ++m_sheetSerial;
    const QPointer<NoteDetailPage> self(this);
    const QPointer<NotesStore> notes(store());
    const auto close = [self, sheet, serial] {
        if (self)
            self->closeOwn(sheet, serial);
    };
    APIClient api = m_host && m_host->deps().api ? m_host->deps().api() : APIClient();
    if (sheet == QStringLiteral("email")) {
        if (m_email)
            m_email->deleteLater();
        // The notice goes to the notes store, which outlives the page.
        const auto sent = [notes](int count) {
            if (notes)
                notes->setNotice(emailNotice(count));
        };
        m_email = new EmailSummaryDialogState(EmailSummaryModel::create(m_noteId, std::move(api)), {sent, close}, this);
        m_email->appear();
    } else if (sheet == QStringLiteral("send")) {
        if (m_sendPanel)
            m_sendPanel->deleteLater();
        const SendToPanelState::Deps deps{m_host ? m_host->deps().clock : nullptr, m_host ? m_host->deps().opener : nullptr};
        const auto jira = [self, serial] {
            if (self && self->m_sheet == QStringLiteral("send") && self->m_sheetSerial == serial)
                self->sendChoseJira();
        };
        m_sendPanel = new SendToPanelState(m_noteId, actionItemCount(), std::move(api), deps, {jira, close}, this);
        m_sendPanel->appear();
    } else {
        if (m_jira)
            m_jira->deleteLater();
        const auto sent = [notes](int count) {
            if (notes)
                notes->setNotice(jiraNotice(count));
        };
        const auto integrations = [self, serial] {
            if (!self)
                return;
            self->closeOwn(QStringLiteral("jira"), serial);
            self->openIntegrations();
        };
        m_jira = new SendToJiraDialogState(m_noteId, actionItemCount(), m_host ? m_host->deps().integrations : nullptr,
                                           std::move(api), {integrations, sent, close}, this);
        m_jira->appear();
    }
    emit sendingChanged();
}

// ---- summary shapes ----

void NoteDetailPage::openShapeSheet(const QString &sheet)
{
    ShapesStore *shapes = m_host ? m_host->deps().shapes : nullptr;
    const QPointer<NoteDetailPage> self(this);
    const auto close = [self] {
        if (self)
            self->closeSheet();
    };
    if (sheet == QStringLiteral("shapes")) {
        if (m_switcher)
            m_switcher->deleteLater();
        m_switcher = new ShapeSwitcher(shapes, m_noteId, {close, [self] {
                                                              if (self)
                                                                  self->shapesChoseVersions();
                                                          }},
                                       this);
    } else {
        if (m_versionsPanel)
            m_versionsPanel->deleteLater();
        m_versionsPanel = new SummaryVersions(shapes, m_noteId, close, this);
    }
    syncShapeSheets();
    emit shapeSheetsChanged();
    if (sheet == QStringLiteral("shapes"))
        m_switcher->appear();
    else
        m_versionsPanel->appear();
}

void NoteDetailPage::syncShapeSheets()
{
    if (m_switcher)
        m_switcher->setActiveRef(activeShapeRef());
    if (m_versionsPanel) {
        const QString id = activeSummaryId();
        m_versionsPanel->setActiveId(id.isEmpty() ? std::nullopt : std::optional<QString>(id));
    }
}

} // namespace Velto
